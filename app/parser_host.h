// The window layer's answer to what the parser asks of it: its log lines go
// to the application log, its questions to the window's message box.
#pragma once

namespace kestrow {

// Installs the application's host for the parser unless one is installed
// already (a test may have its own). Safe to call any number of times.
void ConnectParserToApp();

}  // namespace kestrow
