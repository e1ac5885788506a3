#include <string>
#include <vector>

#include "vellora_host/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vh::runCli(args);
}
