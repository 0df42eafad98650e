// tovu-pack: writes Vyk archives and glues them to a stub.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::printf("usage: tovu-pack create|list|test ...\n");
    return argc < 2 ? 2 : 0;
  }
  std::fprintf(stderr, "tovu-pack: '%s' is not built yet\n", argv[1]);
  return 2;
}
