#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace vantor::test {

// Debian's readers of the points files: ezdxf (python3-ezdxf) for DXF drawings, admesh for STL
// surfaces, both started with an argument vector.
struct ReaderResult {
    int exitCode = -1;
    std::string out;  // standard output and error together
};

inline ReaderResult runReader(std::vector<std::string> words, const std::filesystem::path& folder) {
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string out = (folder / "reader-output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ReaderResult result;
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readText(out);
    return result;
}

// The POINT entities ezdxf reads from a DXF file, one "x y z" line each; a file it refuses
// fails with its reason.
inline ReaderResult ezdxfPoints(const std::filesystem::path& dxf,
                                const std::filesystem::path& folder) {
    return runReader({"/usr/bin/python3", "-c",
                      "import sys, ezdxf\n"
                      "doc = ezdxf.readfile(sys.argv[1])\n"
                      "for p in doc.modelspace().query('POINT'):\n"
                      "    print('%.4f %.4f %.4f' % tuple(p.dxf.location))\n",
                      dxf.string()},
                     folder);
}

// The number of facets admesh reads from an STL file (-1 when it reads none).
inline int admeshFacets(const std::filesystem::path& stl, const std::filesystem::path& folder) {
    const ReaderResult r = runReader({"/usr/bin/admesh", stl.string()}, folder);
    const std::string key = "Number of facets";
    const auto at = r.out.find(key);
    if (r.exitCode != 0 || at == std::string::npos) return -1;
    const auto colon = r.out.find(':', at);
    return std::stoi(r.out.substr(colon + 1));
}

}  // namespace vantor::test
