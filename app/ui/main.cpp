#include <cstdio>

int main() {
  std::fputs("Kestrow: the window is not built yet; the converter's parts are tested by the test command.\n", stderr);
  return 0;
}
