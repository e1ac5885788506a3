#include "registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "noise.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace resgen {

namespace {

std::vector<std::pair<std::string, FamilyFn>>& families() {
    static std::vector<std::pair<std::string, FamilyFn>> list;
    return list;
}

}  // namespace

bool registerFamily(const char* name, FamilyFn add) {
    families().emplace_back(name, add);
    return true;
}

std::vector<Job> allJobs() {
    auto list = families();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Job> jobs;
    for (const auto& [name, add] : list) add(jobs);
    return jobs;
}

namespace {

bool makeFolders(const std::string& path, std::string* error) {
    std::string sofar;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        sofar = path.substr(0, pos);
        if (sofar.empty()) continue;
        if (::mkdir(sofar.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = "cannot create folder " + sofar + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool sameBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Only a regular file of the same length is read: not a pipe, nor a
    // file larger than the job's bytes.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) != bytes.size())
        return false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::vector<unsigned char> have((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return have == bytes;
}

}  // namespace

std::string outFolderMistake(const std::string& folder) {
    std::string error;
    if (!makeFolders(folder, &error)) return error;
    if (std::string mistake = platform::cli::inputFolderMistake(folder); !mistake.empty()) return mistake;
    // A folder may be there and still take no file (read-only, or /proc).
    const std::string probe = platform::joinPath(folder, ".vellora-resgen-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write in the folder " + folder + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

bool generate(const RunSettings& settings, std::vector<std::string>* errors) {
    return runJobs(allJobs(), settings, errors);
}

bool runJobs(std::vector<Job> jobs, const RunSettings& settings, std::vector<std::string>* errors) {
    if (!settings.only.empty()) {
        std::erase_if(jobs, [&](const Job& j) { return j.path.find(settings.only) == std::string::npos; });
    }
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.cost > b.cost; });

    std::mutex mutex;
    std::vector<std::string> problems;
    std::atomic<size_t> next{0};
    const unsigned threads = std::max(
        1u, std::min<unsigned>(settings.threads ? settings.threads : std::thread::hardware_concurrency(),
                               static_cast<unsigned>(jobs.size())));
    auto worker = [&] {
        // Jobs run side by side; inside a job the row loops stay serial.
        setWorkerThreads(1);
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= jobs.size()) return;
            const Job& job = jobs[i];
            const auto start = std::chrono::steady_clock::now();
            const std::string path = platform::joinPath(settings.outDir, job.path);
            std::string error;
            std::vector<unsigned char> bytes = job.make(settings.options);
            bool ok = !bytes.empty();
            if (!ok) error = "nothing generated for " + job.path;
            if (ok && !sameBytes(path, bytes)) {
                ok = makeFolders(path.substr(0, path.find_last_of('/')), &error) &&
                     platform::writeFileAtomically(path, bytes.data(), bytes.size(), &error);
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::lock_guard<std::mutex> lock(mutex);
            if (!ok) problems.push_back(error);
            if (settings.verbose) std::printf("%-40s %8.0f ms\n", job.path.c_str(), ms);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    setWorkerThreads(0);

    std::sort(problems.begin(), problems.end());
    if (errors) *errors = problems;
    return problems.empty();
}

}  // namespace resgen
