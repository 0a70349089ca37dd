#!/usr/bin/env python3
"""Writes ansi_statement.csv: a statement in Windows-1252, the code page the
converter reads by default. Run from this folder."""

with open("ansi_statement.csv", "wb") as f:
    f.write("Date,Payee,Amount\r\n03/01/2024,Café Crème,-7.80\r\n03/02/2024,Müller GmbH,-15.00\r\n".encode("cp1252"))
