#pragma once
// Small file utilities for downloaded content and records. None of them throws: failures give an empty
// or absent result, and a failed save is logged as a warning.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere::Helpers {

class FileHelper {
  public:
    // Creates the folder when missing, deletes an existing file, writes the bytes. False on failure.
    static bool SaveBytes(const std::string& folder, const std::string& name, std::string_view bytes);
    static bool SaveBytes(const std::string& path, std::string_view bytes);
    // The file paths of a folder; none when the folder does not exist.
    static std::vector<std::string> GetFiles(const std::string& folder);
    // The folder joined with the file name without its extension ("a/b.txt" -> "a/b").
    static std::string GetFileNameWithoutExtension(const std::string& path);
    static bool Exists(const std::string& path);
    // The file's text, or "" when missing.
    static std::string ReadText(const std::string& path);
    // The file's lines, or none when missing.
    static std::optional<std::vector<std::string>> ReadAllLines(const std::string& folder,
                                                                const std::string& name);
    static std::optional<std::vector<std::string>> ReadAllLines(const std::string& path);
    // Deletes the file when present.
    static void DeleteFile(const std::string& path);
    // The two paths name the same file: equal strings; or equal last components ignoring case and, after
    // lower-casing, turning back-slashes into slashes and "//" into "/", equal or one ending with "/"
    // followed by the other.
    static bool IsSameFile(const std::string& path1, const std::string& path2);
};

}  // namespace Quillmere::Helpers
