//===- TestFiles.h - temp folders and small files for tests ---*- C++ -*-===//
//
// Header only, with no link dependencies (target ovtest_files), so that tests of any
// layer can use it.
//
// Owns: the folder it makes, removed with everything in it by its destructor.
// Threads: the test thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace ovtest {

class TempFolder {
public:
    /// The folder is named PREFIX-XXXXXX under the system's temp folder; path() is
    /// empty when it could not be made.
    explicit TempFolder(std::string_view prefix = "ovtest") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) _path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::string& path() const { return _path; }
    [[nodiscard]] std::string file(std::string_view name) const { return _path + "/" + std::string(name); }
    [[nodiscard]] std::string operator/(std::string_view name) const { return file(name); }
    /// Writes name (a relative path; its folders are made) and returns its full path.
    std::string write(std::string_view name, std::string_view bytes) const {
        std::string p = file(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        return p;
    }

private:
    std::string _path;
};

inline bool writeFile(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace ovtest
