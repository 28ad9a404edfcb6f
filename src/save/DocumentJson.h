#pragma once
// The saved-state document as JSON. Each record has one field list (DocumentJson.cpp) that both the
// writer and the reader walk, so no member is written without being read back. Writing: every record is
// an object whose keys are its stored members
// in declaration order (base class first); an absent nested record is written with its type's defaults
// (empty strings, zeros, false, empty lists). Reading: the record is constructed first, then every key
// found overwrites its member; missing keys keep the default, keys that name no member are ignored, and a
// value of the wrong kind leaves the member as it was, so documents of earlier versions keep loading.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Spades::Data {

class GameData;
class Player;
class Team;
class TeamMatch;
class TeamGame;
struct TeamStepData;

namespace Document {

using Json = nlohmann::ordered_json;

// The text is no JSON object.
class ParseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Calls the matches' before-save step, then writes the document: compact text, members in document
// order; bytes of a text that are no UTF-8 are written as U+FFFD (a name from outside never makes a save
// fail).
std::string WriteText(GameData& data);
// The same as a JSON value (tools, tests).
Json Write(GameData& data);
// Reads a document into a new instance (constructor values first, PlayerId and Nickname empty,
// InstallTime 0); throws ParseError when the text is no JSON object.
std::unique_ptr<GameData> Read(std::string_view text);

// The seats and the match of a partnership record alone, as JSON text (what a replayed deal keeps to come
// back to), and reading such a text back into a record's seats and match. Reading gives false and leaves
// the record as it was when the text is no JSON object with four seats and a match.
std::string WriteMatchRecord(TeamGame& record);
bool ReadMatchRecord(std::string_view text, TeamGame& record);
// The same into the record's own four seats, its match and the match's two teams, which stay the same
// objects (a flow playing the match goes on with them); false, with nothing read, when the text or the
// record is not of that shape.
bool ReadMatchRecordInPlace(std::string_view text, TeamGame& record);

}  // namespace Document
}  // namespace Spades::Data
