// Casts a value read at run time (so the compiler cannot fold it) to int.
// Built with the address preset's checks, this must not return.
#include <cstdio>
#include <cstdlib>
#include <limits>

int main(int argc, char** argv) {
  volatile double far = argc > 1 ? std::strtod(argv[1], nullptr) : std::numeric_limits<double>::infinity();
  const int cast = static_cast<int>(far);
  std::printf("cast %d\n", cast);
  return 0;
}
