#pragma once
// The legacy store of pending records. Earlier versions of the game queued records (JSON texts with a
// "RowKey" member) in the saved document; at load they move into files of the data folder:
// "StatisticsData_Keys" (one key per line) and "StatisticsData_{key}" (the record text).
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Spades::Data {

class StatisticsData {
  public:
    // Stored in the document.
    std::vector<std::string> Queue;

    // Migration or read at load: a non-empty Queue moves into the files (and empties), else ReadAll.
    void RestoreFromPreVersionIfNeeded();
    // Writes every record file and then the key file.
    void FlushAll();
    void SaveKeyFile();
    // Reads the key file and the record files it lists; stops silently at the first failure.
    void ReadAll();

    const std::vector<std::string>& Keys() const { return _keys; }
    std::optional<std::string> Value(const std::string& key) const;

    // The folder of the files; the data folder unless set (tests).
    std::string Folder() const;
    void SetFolder(std::string folder) { folder_ = std::move(folder); }

    // The first "RowKey":"..." value of a record text, as the old versions wrote it.
    static std::optional<std::string> FindRowKey(const std::string& text);
    static constexpr const char* kKeysFile = "StatisticsData_Keys";

  private:
    std::vector<std::string> _keys;
    std::map<std::string, std::string> _values;
    std::string folder_;
};

}  // namespace Spades::Data
