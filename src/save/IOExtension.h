#pragma once
// File utilities over UTF-8 text. Paths that begin with "Assets/" (after turning back-slashes into
// slashes) are relative to the project folder; every other path is used as it is.
#include <stdexcept>
#include <string>
#include <vector>

namespace Quillmere::Helpers {

// ReadAllText of a missing file.
class FileNotFoundError : public std::runtime_error {
  public:
    explicit FileNotFoundError(std::string path)
        : std::runtime_error("File not found."), path_(std::move(path)) {}
    const std::string& FileName() const { return path_; }

  private:
    std::string path_;
};

class IOExtension {
  public:
    // Create the target's folder (and missing parents) when needed, then write / append the text.
    // False when the file cannot be written.
    static bool WriteAllText(const std::string& path, const std::string& text);
    static bool AppendAllText(const std::string& path, const std::string& text);
    // The file's text; throws FileNotFoundError for a missing file.
    static std::string ReadAllText(const std::string& path);
    static bool Exists(const std::string& path);
    static bool CreateFolderIfNotExists(const std::string& path);
    // Drops empty parts, joins the rest with "/" and collapses runs of slashes into one.
    static std::string CombinePath(const std::vector<std::string>& parts);
    // The path begins with "Assets/" once back-slashes are slashes.
    static bool IsRelativePath(const std::string& path);
    // The project folder joined with a relative path; other paths unchanged.
    static std::string ToAbsolutePath(const std::string& path);

    // The folder that holds the packaged "Assets" folder. Defaults to the folder of the executable.
    static std::string ProjectPath();
    static void SetProjectPath(std::string path);
};

}  // namespace Quillmere::Helpers
