// tovu-sfx for Linux: the installer core with a terminal front end.
#include <cstdio>

int main() {
  std::fprintf(stderr, "tovu-sfx: no archive support yet\n");
  return 2;
}
