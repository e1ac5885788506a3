#pragma once
// What in a 64-bit ELF shared object keeps the loader from unmapping it at
// its last dlclose: a thread-local with a destructor (the object then calls
// __cxa_thread_atexit), the NODELETE flag, and GNU unique symbols.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

struct ElfFacts {
  bool read = false;  // a 64-bit ELF with a dynamic symbol table
  bool threadDestructors = false;
  bool nodelete = false;
  std::vector<std::string> uniqueSymbols;
};

inline ElfFacts readElfFacts(const std::string& path) {
  ElfFacts f;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  if (size <= 0 || size > (std::streamoff(1) << 31)) return f;
  std::vector<char> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return f;
  auto fits = [&](uint64_t off, uint64_t size) { return off <= bytes.size() && size <= bytes.size() - off; };
  if (!fits(0, sizeof(Elf64_Ehdr))) return f;
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_shentsize != sizeof(Elf64_Shdr) || !fits(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr)))
    return f;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  std::memcpy(sections.data(), bytes.data() + eh.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type == SHT_DYNSYM && s.sh_link < sections.size() && s.sh_entsize == sizeof(Elf64_Sym) &&
        fits(s.sh_offset, s.sh_size)) {
      const Elf64_Shdr& strtab = sections[s.sh_link];
      if (!fits(strtab.sh_offset, strtab.sh_size)) continue;
      f.read = true;
      for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= s.sh_size; at += sizeof(Elf64_Sym)) {
        Elf64_Sym sym;
        std::memcpy(&sym, bytes.data() + s.sh_offset + at, sizeof sym);
        if (sym.st_name >= strtab.sh_size) continue;
        const char* name = bytes.data() + strtab.sh_offset + sym.st_name;
        const std::string n(name, ::strnlen(name, strtab.sh_size - sym.st_name));
        if (sym.st_shndx == SHN_UNDEF && (n == "__cxa_thread_atexit" || n == "__cxa_thread_atexit_impl"))
          f.threadDestructors = true;
        if (ELF64_ST_BIND(sym.st_info) == STB_GNU_UNIQUE) f.uniqueSymbols.push_back(n);
      }
    }
    if (s.sh_type == SHT_DYNAMIC && s.sh_entsize == sizeof(Elf64_Dyn) && fits(s.sh_offset, s.sh_size))
      for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= s.sh_size; at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn d;
        std::memcpy(&d, bytes.data() + s.sh_offset + at, sizeof d);
        if (d.d_tag == DT_FLAGS_1 && (d.d_un.d_val & DF_1_NODELETE)) f.nodelete = true;
      }
  }
  return f;
}
