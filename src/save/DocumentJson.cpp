#include "save/DocumentJson.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "rules/Trick.h"
#include "save/GameData.h"
#include "save/PrefsHelper.h"

namespace Spades::Data {

// The private stored members of GameData.
struct DocumentAccess {
    static std::unique_ptr<TeamGame>& game(GameData& d) { return d.game; }
    static std::unique_ptr<TeamGame>& multiTeamGame(GameData& d) { return d.multiTeamGame; }
    static std::unique_ptr<SoloGame>& soloGame(GameData& d) { return d.soloGame; }
    static bool& playTutorialFlag(GameData& d) { return d.playTutorialFlag; }
};

namespace Document {

namespace {

// ---------------------------------------------------------------- reading single values

const Json* Find(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

bool ToInt64(const Json& v, int64_t& out) {
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        out = v.get<int64_t>();
        return true;
    }
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(INT64_MAX)) return false;
        out = int64_t(u);
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return false;
        out = int64_t(d);
        return true;
    }
    return false;
}

bool ToInt(const Json& v, int& out) {
    int64_t wide;
    if (!ToInt64(v, wide) || wide < INT_MIN || wide > INT_MAX) return false;
    out = int(wide);
    return true;
}

void Get(const Json& j, const char* key, std::string& out) {
    if (auto* v = Find(j, key); v && v->is_string()) out = v->get<std::string>();
}
void Get(const Json& j, const char* key, bool& out) {
    if (auto* v = Find(j, key); v && v->is_boolean()) out = v->get<bool>();
}
void Get(const Json& j, const char* key, int& out) {
    if (auto* v = Find(j, key)) ToInt(*v, out);
}
void Get(const Json& j, const char* key, int64_t& out) {
    if (auto* v = Find(j, key)) ToInt64(*v, out);
}
void Get(const Json& j, const char* key, float& out) {
    if (auto* v = Find(j, key); v && v->is_number()) {
        double d = v->get<double>();
        if (std::isfinite(d) && std::fabs(d) <= FLT_MAX) out = float(d);
    }
}
template <class E>
void GetEnum(const Json& j, const char* key, E& out) {
    int value;
    if (auto* v = Find(j, key); v && ToInt(*v, value)) out = static_cast<E>(value);
}
void Get(const Json& j, const char* key, std::vector<int>& out) {
    auto* v = Find(j, key);
    if (!v || !v->is_array()) return;
    out.clear();
    for (const auto& e : *v) {
        int value;
        if (ToInt(e, value)) out.push_back(value);
    }
}
void Get(const Json& j, const char* key, std::vector<std::string>& out) {
    auto* v = Find(j, key);
    if (!v || !v->is_array()) return;
    out.clear();
    for (const auto& e : *v)
        if (e.is_string()) out.push_back(e.get<std::string>());
}
// A nested record: the object under the key, or null when the key is missing or no object.
const Json* Object(const Json& j, const char* key) {
    auto* v = Find(j, key);
    return v && v->is_object() ? v : nullptr;
}
const Json* Array(const Json& j, const char* key) {
    auto* v = Find(j, key);
    return v && v->is_array() ? v : nullptr;
}

// ---------------------------------------------------------------- the text writer

// Writes compact JSON text straight into a string, in the order the members are given (the same text
// nlohmann's compact dump gives, without building a tree first: the save after every trick is on the
// main thread).
class Out {
  public:
    std::string s;

    void Open(char c) {
        s += c;
        first_.push_back(true);
    }
    void Close(char c) {
        s += c;
        first_.pop_back();
    }
    void Key(std::string_view key) {
        Separate();
        s += '"';
        s += key;  // member names are plain identifiers
        s += "\":";
    }
    void Element() { Separate(); }

    void Value(bool v) { s += v ? "true" : "false"; }
    void Value(int v) { Value(static_cast<int64_t>(v)); }
    void Value(int64_t v) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        s.append(buf, r.ptr);
    }
    void Value(float v) {
        const double d = v;
        if (!std::isfinite(d)) {
            s += "null";
            return;
        }
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
        s += text;
        if (text.find_first_of(".eE") == std::string_view::npos) s += ".0";
    }
    void Value(std::string_view v) {
        s += '"';
        const std::string clean = Quillmere::Helpers::SanitizeUtf8(v);
        for (unsigned char ch : clean) {
            switch (ch) {
                case '"':
                    s += "\\\"";
                    break;
                case '\\':
                    s += "\\\\";
                    break;
                case '\b':
                    s += "\\b";
                    break;
                case '\f':
                    s += "\\f";
                    break;
                case '\n':
                    s += "\\n";
                    break;
                case '\r':
                    s += "\\r";
                    break;
                case '\t':
                    s += "\\t";
                    break;
                default:
                    if (ch < 0x20) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                        s += buf;
                    } else {
                        s += static_cast<char>(ch);
                    }
            }
        }
        s += '"';
    }
    void Value(const std::string& v) { Value(std::string_view(v)); }
    void Value(const char* v) { Value(std::string_view(v)); }
    template <class T>
    void Value(const std::vector<T>& list) {
        Open('[');
        for (const auto& e : list) {
            Element();
            Value(e);
        }
        Close(']');
    }
    template <class T>
    void Member(std::string_view key, const T& value) {
        Key(key);
        Value(value);
    }

  private:
    void Separate() {
        if (!first_.back()) s += ',';
        first_.back() = false;
    }
    std::vector<bool> first_;
};

void WritePlayer(Out& o, const Player& p);
void WriteTeam(Out& o, const Team& t);
void WriteTeamMatch(Out& o, const TeamMatch* m);
void WriteTeamGame(Out& o, const TeamGame* g);

// ---------------------------------------------------------------- small records

void WriteStep(Out& o, const PlayerStepData& s) {
    o.Open('{');
    o.Member("Id", s.Id);
    o.Member("Card", s.Card);
    o.Member("RoundTricks", s.RoundTricks);
    o.Member("NilBroken", s.NilBroken);
    o.Close('}');
}
void ReadStep(const Json& j, PlayerStepData& s) {
    Get(j, "Id", s.Id);
    Get(j, "Card", s.Card);
    Get(j, "RoundTricks", s.RoundTricks);
    Get(j, "NilBroken", s.NilBroken);
}

void WriteTeamStep(Out& o, const std::optional<TeamStepData>& present) {
    const TeamStepData s = present.value_or(TeamStepData{});
    o.Open('{');
    o.Member("RoundScore", s.RoundScore);
    o.Member("NilScore", s.NilScore);
    o.Member("RoundTricks", s.RoundTricks);
    o.Member("MatchScore", s.MatchScore);
    o.Member("Sandbag", s.Sandbag);
    o.Member("MeetBid", s.MeetBid);
    o.Member("MatchScoreDisplay", s.MatchScoreDisplay);
    o.Member("BoardDisplayScore", s.BoardDisplayScore);
    o.Close('}');
}
void ReadTeamStep(const Json& j, std::optional<TeamStepData>& out) {
    TeamStepData s;
    Get(j, "RoundScore", s.RoundScore);
    Get(j, "NilScore", s.NilScore);
    Get(j, "RoundTricks", s.RoundTricks);
    Get(j, "MatchScore", s.MatchScore);
    Get(j, "Sandbag", s.Sandbag);
    Get(j, "MeetBid", s.MeetBid);
    Get(j, "MatchScoreDisplay", s.MatchScoreDisplay);
    Get(j, "BoardDisplayScore", s.BoardDisplayScore);
    out = s;
}

void WriteTrick(Out& o, const TeamTrick& t) {
    o.Open('{');
    o.Member("TrickStarter", t.TrickStarter);
    o.Key("PlayerSteps");
    o.Open('[');
    for (const auto& s : t.PlayerSteps) {
        o.Element();
        WriteStep(o, s);
    }
    o.Close(']');
    o.Member("BiggestCard", t.BiggestCard);
    o.Member("SpadesBroken", t.SpadesBroken);
    o.Key("OurTeamStep");
    WriteTeamStep(o, t.OurTeamStep);
    o.Key("TheirTeamStep");
    WriteTeamStep(o, t.TheirTeamStep);
    o.Close('}');
}
void ReadTrick(const Json& j, TeamTrick& t) {
    Get(j, "TrickStarter", t.TrickStarter);
    if (auto* steps = Array(j, "PlayerSteps")) {
        t.PlayerSteps.clear();
        for (const auto& e : *steps) {
            if (!e.is_object()) continue;
            PlayerStepData s;
            ReadStep(e, s);
            t.PlayerSteps.push_back(std::move(s));
        }
    }
    Get(j, "BiggestCard", t.BiggestCard);
    Get(j, "SpadesBroken", t.SpadesBroken);
    if (auto* o = Object(j, "OurTeamStep")) ReadTeamStep(*o, t.OurTeamStep);
    if (auto* o = Object(j, "TheirTeamStep")) ReadTeamStep(*o, t.TheirTeamStep);
}

// ---------------------------------------------------------------- games

void WriteGameBase(Out& o, const Game& g) {
    o.Member("Id", g.Id);
    o.Member("Won", g.Won);
    o.Member("Lost", g.Lost);
    o.Member("Rounds", g.Rounds);
    o.Member("HighScore", g.HighScore);
    o.Member("TotalScore", g.TotalScore);
    o.Member("CurrentWinningStreak", g.CurrentWinningStreak);
    o.Member("LongestWinningStreak", g.LongestWinningStreak);
    o.Member("NilSuccess", g.NilSuccess);
    o.Member("NilRounds", g.NilRounds);
    o.Member("Shutouts", g.Shutouts);
    o.Member("MostRoundsPerGame", g.MostRoundsPerGame);
    o.Member("MutilPlayer", g.MutilPlayer);
    o.Key("Players");
    o.Open('[');
    for (const auto& p : g.Players) {
        if (!p) continue;
        o.Element();
        WritePlayer(o, *p);
    }
    o.Close(']');
}

void ReadGameBase(const Json& j, Game& g) {
    Get(j, "Id", g.Id);
    Get(j, "Won", g.Won);
    Get(j, "Lost", g.Lost);
    Get(j, "Rounds", g.Rounds);
    Get(j, "HighScore", g.HighScore);
    Get(j, "TotalScore", g.TotalScore);
    Get(j, "CurrentWinningStreak", g.CurrentWinningStreak);
    Get(j, "LongestWinningStreak", g.LongestWinningStreak);
    Get(j, "NilSuccess", g.NilSuccess);
    Get(j, "NilRounds", g.NilRounds);
    Get(j, "Shutouts", g.Shutouts);
    Get(j, "MostRoundsPerGame", g.MostRoundsPerGame);
    Get(j, "MutilPlayer", g.MutilPlayer);
    if (auto* players = Array(j, "Players")) {
        g.Players.clear();
        for (const auto& e : *players) {
            if (!e.is_object()) continue;
            auto p = std::make_unique<Player>();
            ReadPlayer(e, *p);
            g.Players.push_back(std::move(p));
        }
    }
}

void WriteMatchBase(Out& o, const Match& m) {
    o.Member("Id", m.Id);
    o.Member("Multiplayer", m.Multiplayer);
    o.Member("State", static_cast<int>(m.State));
    o.Member("Round", m.Round);
    o.Member("MatchPoint", m.MatchPoint);
    o.Member("MercyScore", m.MercyScore);
    o.Member("NilScore", m.NilScore);
    o.Member("RemainingCards", m.RemainingCards);
    o.Member("TrickStarter", m.TrickStarter);
    o.Member("RoundStarter", m.RoundStarter);
    o.Member("SpadesBroken", m.SpadesBroken);
    o.Member("SandbagEnabled", m.SandbagEnabled);
    o.Member("NilSuccess", m.NilSuccess);
    o.Member("NilRounds", m.NilRounds);
    o.Member("Shutouts", m.Shutouts);
    o.Key("currentRoundTricks_team");
    o.Open('[');
    for (const auto& t : m.currentRoundTricks_team) {
        o.Element();
        WriteTrick(o, t);
    }
    o.Close(']');
}

void ReadMatchBase(const Json& j, Match& m) {
    Get(j, "Id", m.Id);
    Get(j, "Multiplayer", m.Multiplayer);
    GetEnum(j, "State", m.State);
    Get(j, "Round", m.Round);
    Get(j, "MatchPoint", m.MatchPoint);
    Get(j, "MercyScore", m.MercyScore);
    Get(j, "NilScore", m.NilScore);
    Get(j, "RemainingCards", m.RemainingCards);
    Get(j, "TrickStarter", m.TrickStarter);
    Get(j, "RoundStarter", m.RoundStarter);
    Get(j, "SpadesBroken", m.SpadesBroken);
    Get(j, "SandbagEnabled", m.SandbagEnabled);
    Get(j, "NilSuccess", m.NilSuccess);
    Get(j, "NilRounds", m.NilRounds);
    Get(j, "Shutouts", m.Shutouts);
    if (auto* tricks = Array(j, "currentRoundTricks_team")) {
        m.currentRoundTricks_team.clear();
        for (const auto& e : *tricks) {
            if (!e.is_object()) continue;
            TeamTrick t;
            ReadTrick(e, t);
            m.currentRoundTricks_team.push_back(std::move(t));
        }
    }
}

// The form an absent match takes once read back: no Id, no mode, never started.
bool IsAbsentForm(const TeamMatch& m) {
    return m.Id.empty() && m.Mode.empty() && m.State == MatchState::NewMatch;
}

void WriteSoloGame(Out& o, const SoloGame* g) {
    static const SoloGame blank;
    const SoloGame& game = g ? *g : blank;
    o.Open('{');
    WriteGameBase(o, game);
    o.Key("match");
    o.Open('{');
    if (SoloMatch* m = game.ExistingMatch()) {
        m->OnBeforeSerialize();
        WriteMatchBase(o, *m);
    } else {
        static const SoloMatch blankMatch;
        WriteMatchBase(o, blankMatch);
    }
    o.Close('}');
    o.Close('}');
}

void ReadSoloGame(const Json& j, SoloGame& g) {
    ReadGameBase(j, g);
    if (auto* o = Object(j, "match")) {
        auto m = std::make_unique<SoloMatch>();
        ReadMatchBase(*o, *m);
        m->OnAfterDeserialize();
        if (!m->Id.empty() || m->State != MatchState::NewMatch) g.SetMatch(std::move(m));
    }
}

}  // namespace

// ---------------------------------------------------------------- public records

namespace {
void WritePlayer(Out& o, const Player& p) {
    o.Open('{');
    o.Member("PlayerId", p.PlayerId);
    o.Member("Nickname", p.Nickname);
    o.Member("Avatar", p.Avatar);
    o.Member("State", static_cast<int>(p.State));
    o.Member("HandCards", p.HandCards);
    o.Member("TableCard", p.TableCard);
    o.Member("PlayerIndex", p.PlayerIndex);
    o.Member("IsMe", p.IsMe);
    o.Member("IsPartner", p.IsPartner);
    o.Member("RoundTricks", p.RoundTricks);
    o.Member("RoundBid", p.RoundBid);
    o.Member("MatchScore", p.MatchScore);
    o.Member("RoundScore", p.RoundScore);
    o.Member("MatchBag", p.MatchBag);
    o.Member("HaveBid", p.HaveBid);
    o.Member("HaveDealBlindNil", p.HaveDealBlindNil);
    o.Member("NilBroken", p.NilBroken);
    o.Member("BlindNil", p.BlindNil);
    o.Member("RunOutSuits", p.RunOutSuits);
    o.Member("RestartRoundsCount", p.RestartRoundsCount);
    o.Close('}');
}
}  // namespace

void ReadPlayer(const Json& j, Player& p) {
    Get(j, "PlayerId", p.PlayerId);
    Get(j, "Nickname", p.Nickname);
    Get(j, "Avatar", p.Avatar);
    GetEnum(j, "State", p.State);
    Get(j, "HandCards", p.HandCards);
    Get(j, "TableCard", p.TableCard);
    Get(j, "PlayerIndex", p.PlayerIndex);
    Get(j, "IsMe", p.IsMe);
    Get(j, "IsPartner", p.IsPartner);
    Get(j, "RoundTricks", p.RoundTricks);
    Get(j, "RoundBid", p.RoundBid);
    Get(j, "MatchScore", p.MatchScore);
    Get(j, "RoundScore", p.RoundScore);
    Get(j, "MatchBag", p.MatchBag);
    Get(j, "HaveBid", p.HaveBid);
    Get(j, "HaveDealBlindNil", p.HaveDealBlindNil);
    Get(j, "NilBroken", p.NilBroken);
    Get(j, "BlindNil", p.BlindNil);
    Get(j, "RunOutSuits", p.RunOutSuits);
    Get(j, "RestartRoundsCount", p.RestartRoundsCount);
}

namespace {
void WriteTeam(Out& o, const Team& t) {
    o.Open('{');
    o.Member("Id", t.Id);
    o.Member("Ids", t.Ids);
    o.Member("IsMyTeam", t.IsMyTeam);
    o.Member("RoundScore", t.RoundScore);
    o.Member("NilScore", t.NilScore);
    o.Member("RoundBid", t.RoundBid);
    o.Member("RoundTricks", t.RoundTricks);
    o.Member("MatchScore", t.MatchScore);
    o.Member("RoundBag", t.RoundBag);
    o.Member("Sandbag", t.Sandbag);
    o.Member("SandbagScore", t.SandbagScore);
    o.Member("SandbagFaildCurRound", t.SandbagFaildCurRound);
    o.Member("MeetBid", t.MeetBid);
    o.Member("justMeetBid", t.justMeetBid);
    o.Close('}');
}
}  // namespace

void ReadTeam(const Json& j, Team& t) {
    Get(j, "Id", t.Id);
    Get(j, "Ids", t.Ids);
    Get(j, "IsMyTeam", t.IsMyTeam);
    Get(j, "RoundScore", t.RoundScore);
    Get(j, "NilScore", t.NilScore);
    Get(j, "RoundBid", t.RoundBid);
    Get(j, "RoundTricks", t.RoundTricks);
    Get(j, "MatchScore", t.MatchScore);
    Get(j, "RoundBag", t.RoundBag);
    Get(j, "Sandbag", t.Sandbag);
    Get(j, "SandbagScore", t.SandbagScore);
    Get(j, "SandbagFaildCurRound", t.SandbagFaildCurRound);
    Get(j, "MeetBid", t.MeetBid);
    Get(j, "justMeetBid", t.justMeetBid);
}

namespace {
void WriteTeamMatch(Out& o, const TeamMatch* m) {
    o.Open('{');
    if (m == nullptr) {
        static const std::unique_ptr<TeamMatch> blank = [] {
            auto b = std::make_unique<TeamMatch>();
            b->Mode.clear();  // every member at its type's default
            return b;
        }();
        m = blank.get();
    }
    WriteMatchBase(o, *m);
    o.Key("Teams");
    o.Open('[');
    for (const auto& t : m->Teams) {
        if (!t) continue;
        o.Element();
        WriteTeam(o, *t);
    }
    o.Close(']');
    o.Member("TeamBidsMet", m->TeamBidsMet);
    o.Member("OpponentBidsMet", m->OpponentBidsMet);
    o.Member("PartnerNilSuccess", m->PartnerNilSuccess);
    o.Member("PartnerNilRounds", m->PartnerNilRounds);
    o.Member("OpponentNilSuccess", m->OpponentNilSuccess);
    o.Member("OpponentNilRounds", m->OpponentNilRounds);
    o.Member("Mode", m->Mode);
    o.Close('}');
}
}  // namespace

void ReadTeamMatch(const Json& j, TeamMatch& m) {
    ReadMatchBase(j, m);
    if (auto* teams = Array(j, "Teams")) {
        m.Teams.clear();
        for (const auto& e : *teams) {
            if (!e.is_object()) continue;
            auto t = std::make_unique<Team>();
            ReadTeam(e, *t);
            m.Teams.push_back(std::move(t));
        }
    }
    Get(j, "TeamBidsMet", m.TeamBidsMet);
    Get(j, "OpponentBidsMet", m.OpponentBidsMet);
    Get(j, "PartnerNilSuccess", m.PartnerNilSuccess);
    Get(j, "PartnerNilRounds", m.PartnerNilRounds);
    Get(j, "OpponentNilSuccess", m.OpponentNilSuccess);
    Get(j, "OpponentNilRounds", m.OpponentNilRounds);
    Get(j, "Mode", m.Mode);
    m.OnAfterDeserialize();
}

namespace {
void WriteTeamGame(Out& o, const TeamGame* g) {
    static const TeamGame blank;
    const TeamGame& game = g ? *g : blank;
    o.Open('{');
    WriteGameBase(o, game);
    o.Member("TeamBidsMet", game.TeamBidsMet);
    o.Member("OpponentBidsMet", game.OpponentBidsMet);
    o.Member("PartnerNilSuccess", game.PartnerNilSuccess);
    o.Member("PartnerNilRounds", game.PartnerNilRounds);
    o.Member("OpponentNilSuccess", game.OpponentNilSuccess);
    o.Member("OpponentNilRounds", game.OpponentNilRounds);
    TeamMatch* m = game.ExistingMatch();
    if (m) m->OnBeforeSerialize();
    o.Key("match");
    WriteTeamMatch(o, m);
    o.Close('}');
}
}  // namespace

void ReadTeamGame(const Json& j, TeamGame& g) {
    ReadGameBase(j, g);
    Get(j, "TeamBidsMet", g.TeamBidsMet);
    Get(j, "OpponentBidsMet", g.OpponentBidsMet);
    Get(j, "PartnerNilSuccess", g.PartnerNilSuccess);
    Get(j, "PartnerNilRounds", g.PartnerNilRounds);
    Get(j, "OpponentNilSuccess", g.OpponentNilSuccess);
    Get(j, "OpponentNilRounds", g.OpponentNilRounds);
    if (auto* o = Object(j, "match")) {
        auto m = std::make_unique<TeamMatch>();
        ReadTeamMatch(*o, *m);
        // An absent match was written with defaults: keep it absent so that the first demand makes a
        // proper one (with an Id and the Mode of the settings).
        if (!IsAbsentForm(*m)) g.SetMatch(std::move(m));
    }
}

// ---------------------------------------------------------------- the document

namespace {
void WriteDocument(Out& o, GameData& d) {
    o.Open('{');
    o.Member("ShouldReportUserFunnel", d.ShouldReportUserFunnel);
    o.Member("PlayerId", d.PlayerId);
    o.Member("Avatar", d.Avatar);
    o.Member("Nickname", d.Nickname);
    o.Member("PartnerAvatar", d.PartnerAvatar);
    o.Member("TutorialRound", d.TutorialRound);
    o.Member("TotalMatch", d.TotalMatch);
    o.Member("TotalRound", d.TotalRound);
    o.Key("game");
    WriteTeamGame(o, DocumentAccess::game(d).get());
    o.Key("multiTeamGame");
    WriteTeamGame(o, DocumentAccess::multiTeamGame(d).get());
    o.Key("soloGame");
    WriteSoloGame(o, DocumentAccess::soloGame(d).get());
    o.Key("RelaxedHardGame");
    WriteTeamGame(o, d.RelaxedHardGame.get());
    o.Member("RateUs", d.RateUs);
    o.Member("RateScenePopTime", d.RateScenePopTime);
    o.Member("RateScenePopCount", d.RateScenePopCount);
    o.Member("InstallTime", d.InstallTime);
    o.Member("RemoveAdsExpiredTime", d.RemoveAdsExpiredTime);
    o.Member("PlayTime", d.PlayTime);
    o.Member("interstitialAdPlayedCount", d.interstitialAdPlayedCount);
    o.Member("lastInterstitialAdTime", d.lastInterstitialAdTime);
    o.Member("CompletedTutorials", d.CompletedTutorials);
    o.Key("Statistics");
    o.Open('{');
    o.Member("Queue", d.Statistics ? d.Statistics->Queue : std::vector<std::string>{});
    o.Close('}');
    o.Member("SoundOn", d.SoundOn);
    o.Member("VibrateOn", d.VibrateOn);
    o.Member("MatchPoint", d.MatchPoint);
    o.Member("MercyScore", d.MercyScore);
    o.Member("Sandbag", d.Sandbag);
    o.Member("BlindNil", d.BlindNil);
    o.Member("CardRegisterBtn", d.CardRegisterBtn);
    o.Member("BiddingHint", d.BiddingHint);
    o.Member("PlayingHint", d.PlayingHint);
    o.Member("HardMode", d.HardMode);
    o.Member("ShowReactions", d.ShowReactions);
    o.Member("IndividualBids", d.IndividualBids);
    o.Member("RightHanded", d.RightHanded);
    o.Member("SortCardsDesc", d.SortCardsDesc);
    o.Member("PokerFaceStyle", d.PokerFaceStyle);
    o.Member("PokerBackStyle", d.PokerBackStyle);
    o.Member("TableStyle", d.TableStyle);
    o.Member("EventTableStyle", d.EventTableStyle);
    o.Member("EventCardFaceStyle", d.EventCardFaceStyle);
    o.Member("EventCardBackStyle", d.EventCardBackStyle);
    o.Member("themeEventName", d.themeEventName);
    o.Member("HasThemeEventPreset", d.HasThemeEventPreset);
    o.Member("LastTimeThemeEventPreviewPop", d.LastTimeThemeEventPreviewPop);
    o.Member("playTutorialFlag", DocumentAccess::playTutorialFlag(d));
    o.Member("skipTeamGameTutorial", d.skipTeamGameTutorial);
    // The menu's table options follow, each only once it differs from its default: a player who never
    // touches them keeps the document exactly as before.
    if (d.ShowLastTrick) o.Member("ShowLastTrick", d.ShowLastTrick);
    if (d.AnimationSpeed != 0) o.Member("AnimationSpeed", d.AnimationSpeed);
    if (d.TurnMarker) o.Member("TurnMarker", d.TurnMarker);
    if (d.ShowDealNumber) o.Member("ShowDealNumber", d.ShowDealNumber);
    o.Close('}');
}
}  // namespace

std::string WriteText(GameData& data) {
    Out o;
    o.s.reserve(16384);
    WriteDocument(o, data);
    return std::move(o.s);
}

Json Write(GameData& data) {
    return Json::parse(WriteText(data));
}

std::unique_ptr<GameData> Read(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) throw ParseError("the stored text is not valid JSON");
    if (!j.is_object()) throw ParseError("the stored text is not a JSON object");

    auto d = std::make_unique<GameData>();
    Get(j, "ShouldReportUserFunnel", d->ShouldReportUserFunnel);
    Get(j, "PlayerId", d->PlayerId);
    Get(j, "Avatar", d->Avatar);
    Get(j, "Nickname", d->Nickname);
    Get(j, "PartnerAvatar", d->PartnerAvatar);
    Get(j, "TutorialRound", d->TutorialRound);
    Get(j, "TotalMatch", d->TotalMatch);
    Get(j, "TotalRound", d->TotalRound);
    auto readTeamGame = [&](const char* key, std::unique_ptr<TeamGame>& slot) {
        if (auto* o = Object(j, key)) {
            slot = std::make_unique<TeamGame>();
            ReadTeamGame(*o, *slot);
            slot->Owner = d.get();
        }
    };
    readTeamGame("game", DocumentAccess::game(*d));
    readTeamGame("multiTeamGame", DocumentAccess::multiTeamGame(*d));
    if (auto* o = Object(j, "soloGame")) {
        auto& slot = DocumentAccess::soloGame(*d);
        slot = std::make_unique<SoloGame>();
        ReadSoloGame(*o, *slot);
        slot->Owner = d.get();
    }
    readTeamGame("RelaxedHardGame", d->RelaxedHardGame);
    Get(j, "RateUs", d->RateUs);
    Get(j, "RateScenePopTime", d->RateScenePopTime);
    Get(j, "RateScenePopCount", d->RateScenePopCount);
    Get(j, "InstallTime", d->InstallTime);
    Get(j, "RemoveAdsExpiredTime", d->RemoveAdsExpiredTime);
    Get(j, "PlayTime", d->PlayTime);
    Get(j, "interstitialAdPlayedCount", d->interstitialAdPlayedCount);
    Get(j, "lastInterstitialAdTime", d->lastInterstitialAdTime);
    Get(j, "CompletedTutorials", d->CompletedTutorials);
    if (auto* o = Object(j, "Statistics")) {
        d->Statistics = std::make_unique<StatisticsData>();
        Get(*o, "Queue", d->Statistics->Queue);
    }
    Get(j, "SoundOn", d->SoundOn);
    Get(j, "VibrateOn", d->VibrateOn);
    Get(j, "MatchPoint", d->MatchPoint);
    Get(j, "MercyScore", d->MercyScore);
    Get(j, "Sandbag", d->Sandbag);
    Get(j, "BlindNil", d->BlindNil);
    Get(j, "CardRegisterBtn", d->CardRegisterBtn);
    Get(j, "BiddingHint", d->BiddingHint);
    Get(j, "PlayingHint", d->PlayingHint);
    Get(j, "HardMode", d->HardMode);
    Get(j, "ShowReactions", d->ShowReactions);
    Get(j, "IndividualBids", d->IndividualBids);
    Get(j, "RightHanded", d->RightHanded);
    Get(j, "SortCardsDesc", d->SortCardsDesc);
    Get(j, "PokerFaceStyle", d->PokerFaceStyle);
    Get(j, "PokerBackStyle", d->PokerBackStyle);
    Get(j, "TableStyle", d->TableStyle);
    Get(j, "EventTableStyle", d->EventTableStyle);
    Get(j, "EventCardFaceStyle", d->EventCardFaceStyle);
    Get(j, "EventCardBackStyle", d->EventCardBackStyle);
    Get(j, "themeEventName", d->themeEventName);
    Get(j, "HasThemeEventPreset", d->HasThemeEventPreset);
    Get(j, "LastTimeThemeEventPreviewPop", d->LastTimeThemeEventPreviewPop);
    Get(j, "playTutorialFlag", DocumentAccess::playTutorialFlag(*d));
    Get(j, "skipTeamGameTutorial", d->skipTeamGameTutorial);
    Get(j, "ShowLastTrick", d->ShowLastTrick);
    Get(j, "AnimationSpeed", d->AnimationSpeed);
    Get(j, "TurnMarker", d->TurnMarker);
    Get(j, "ShowDealNumber", d->ShowDealNumber);
    return d;
}

}  // namespace Document
}  // namespace Spades::Data
