/*
 * Loads a shared library from the folder of the module containing a given address, and looks up
 * symbols in it or closes it through the returned handle.
 */
#include "platform/library.h"

#include <dlfcn.h>

#include "platform/paths.h"

namespace platform {

void* loadLibraryBeside(const void* addressInModule, const std::string& fileName, std::string* error) {
    const std::string module = modulePath(addressInModule);
    const auto slash = module.find_last_of('/');
    if (slash == std::string::npos) {
        if (error) *error = "cannot find the folder of the calling module";
        return nullptr;
    }
    // Keeping the slash leaves "/" for a module in the root folder.
    const std::string path = joinPath(module.substr(0, slash + 1), fileName);
    // RTLD_NOW makes unresolved functions fail here, not at their first call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char* msg = ::dlerror();
        *error = msg ? msg : "cannot load " + path;
    }
    return handle;
}

void* findSymbol(void* handle, const char* name) {
    if (!handle || !name) return nullptr;
    return ::dlsym(handle, name);
}

void closeLibrary(void* handle) {
    if (handle) ::dlclose(handle);
}

}  // namespace platform
