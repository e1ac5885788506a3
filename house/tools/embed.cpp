// Writes a C++ source that holds the given files as byte arrays, looked up
// by name: embed OUT.cpp NAME=FILE ...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: embed OUT.cpp NAME=FILE ...\n");
    return 2;
  }
  std::string out = "// Generated at build time; do not edit.\n#include \"house/description.h\"\n\nnamespace house {\n"
                    "namespace {\n";
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "embed: expected NAME=FILE, got %s\n", arg.c_str());
      return 2;
    }
    std::ifstream in(arg.substr(eq + 1), std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "embed: cannot read %s\n", arg.substr(eq + 1).c_str());
      return 1;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = arg.substr(0, eq);
    out += "const unsigned char k" + std::to_string(names.size()) + "[] = {";
    for (size_t b = 0; b < bytes.size(); ++b) {
      if (b % 24 == 0) out += "\n";
      out += std::to_string(bytes[b]) + ",";
    }
    out += "\n};\n";
    names.push_back(name);
  }
  out += "}  // namespace\n\nBannerBytes embeddedBanner(const std::string& name) {\n";
  for (size_t i = 0; i < names.size(); ++i)
    out += "  if (name == \"" + names[i] + "\") return {k" + std::to_string(i) + ", sizeof k" + std::to_string(i) +
           "};\n";
  out += "  return {};\n}\n\n}  // namespace house\n";
  const std::string tmp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary);
    o << out;
    if (!o) return 1;
  }
  return std::rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
