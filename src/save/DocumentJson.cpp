/*
 * Turns a GameData into compact JSON text and back. Each record type has one field list, a
 * VisitFields function, and either a Writer or a Reader is sent through it; both pick the
 * treatment of a member from its type at compile time and go down into nested records the same
 * way. Writing appends directly to one string, while reading first parses the whole text into a
 * tree and then looks members up by key. Text that is not a JSON object is refused, but a missing
 * or ill-typed member just keeps its value. The match record functions use the same lists for the
 * seats and match of a single partnership game.
 */
#include "save/DocumentJson.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <vector>

#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "rules/Trick.h"
#include "save/GameData.h"
#include "save/PrefsHelper.h"

namespace Spades::Data {

// The private stored members of GameData.
struct DocumentAccess {
    // These return the owning pointers rather than the records, so the reader can install a new
    // record and the writer can tell that one is absent.
    static std::unique_ptr<TeamGame>& game(GameData& d) { return d.game; }
    static std::unique_ptr<TeamGame>& multiTeamGame(GameData& d) { return d.multiTeamGame; }
    static std::unique_ptr<SoloGame>& soloGame(GameData& d) { return d.soloGame; }
    static bool& playTutorialFlag(GameData& d) { return d.playTutorialFlag; }
};

namespace Document {

namespace {

// ---------------------------------------------------------------- reading single values

const Json* Find(const Json& j, const char* key) {
    // A value that is not an object is treated like one without the key. The result points into
    // the tree and lasts only as long as j does.
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// Leaves out untouched when it returns false, which the reader relies on to keep a member's value.
bool ToInt64(const Json& v, int64_t& out) {
    // nlohmann counts unsigned numbers as integers too, so they are excluded here and get their
    // own upper bound check below.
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
        // 9.2e18 lies just under 2^63, about 9.223e18, so the cast below stays in range. A
        // fraction is dropped toward zero: 3.7 becomes 3.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return false;
        out = int64_t(d);
        return true;
    }
    return false;
}

bool ToInt(const Json& v, int& out) {
    int64_t wide;
    // A number beyond int is refused instead of wrapped, so 2147483648 leaves the member as it
    // was.
    if (!ToInt64(v, wide) || wide < INT_MIN || wide > INT_MAX) return false;
    out = int(wide);
    return true;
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
        // Starts a nesting level with nothing written in it yet, so the first member or element
        // gets no comma.
        first_.push_back(true);
    }
    void Close(char c) {
        s += c;
        // Drops back to the enclosing level, whose flag was already cleared by the Key or Element
        // that introduced this bracket; the next entry there gets its comma.
        first_.pop_back();
    }
    void Key(std::string_view key) {
        Separate();
        s += '"';
        s += key;  // member names are plain identifiers
        s += "\":";
    }
    // Must be called before every list entry. A value that follows a Key must not have it, or a
    // comma would land between the key and its value.
    void Element() { Separate(); }

    void Value(bool v) { s += v ? "true" : "false"; }
    void Value(int v) { Value(static_cast<int64_t>(v)); }
    void Value(int64_t v) {
        // The longest int64_t takes 20 characters, so the buffer always suffices. to_chars writes
        // no terminating zero, hence the append up to r.ptr.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        s.append(buf, r.ptr);
    }
    void Value(float v) {
        // The digits are those of the widened double, so 0.1f is written as 0.10000000149011612.
        const double d = v;
        if (!std::isfinite(d)) {
            // JSON has no form for NaN or infinity. The reader accepts only numbers for a float,
            // so null leaves the member at its default.
            s += "null";
            return;
        }
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
        s += text;
        // A whole value such as 3 becomes 3.0 and stays a floating-point number in the text; one
        // like 1e+20 already shows it by its exponent.
        if (text.find_first_of(".eE") == std::string_view::npos) s += ".0";
    }
    void Value(std::string_view v) {
        s += '"';
        // nlohmann's parser rejects malformed UTF-8, and one bad name would then make the whole
        // document unreadable, so texts go through this step before they are escaped.
        const std::string clean = Quillmere::Helpers::SanitizeUtf8(v);
        // The bytes are taken as unsigned: as signed values, those of multi-byte characters could
        // be negative and would fall under the control character test below.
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
    // Without this overload a plain character pointer would convert to bool before string_view,
    // and the text would be written as true.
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
        // Needs an open bracket: with no level on the list, back() would be undefined.
        if (!first_.back()) s += ',';
        first_.back() = false;
    }
    // One entry per open bracket, true until something is written inside it.
    std::vector<bool> first_;
};

// ---------------------------------------------------------------- the field lists
//
// One list per record: the writer and the reader walk the same list, so a member is never stored on one
// side only. v(key, member) takes a scalar, an enumeration, a list of numbers or texts, a list of records,
// an optional record, an owned nested record (written with its type's defaults when absent) or a
// record's match (MatchOf, with the matches' before-save and after-load steps).

template <class G>
struct MatchOf {
    // Refers to the record and not to its match, because the match may be absent when writing and
    // has to be handed over through SetMatch when reading.
    G& game;
};

// A member written only once it differs from its default (read like any other): options added later
// leave the document of a player who never touches them exactly as before.
template <class T>
struct UnlessDefault {
    // A reference, so the reader can store through the wrapper even though the wrapper itself is a
    // temporary made in the field list.
    T& value;
    T fallback;
};

// The keys are the stored format: after a rename, the value in documents already written is no
// longer found and the member keeps its default. The order of the calls sets the order of the
// text, but reading goes by key and does not depend on it.
template <class V>
void VisitFields(V& v, SavedStepData& s) {
    v("Id", s.Id);
    v("Card", s.Card);
    v("RoundTricks", s.RoundTricks);
    v("NilBroken", s.NilBroken);
}

template <class V>
void VisitFields(V& v, TeamStepData& s) {
    v("RoundScore", s.RoundScore);
    v("NilScore", s.NilScore);
    v("RoundTricks", s.RoundTricks);
    v("MatchScore", s.MatchScore);
    v("Sandbag", s.Sandbag);
    v("MeetBid", s.MeetBid);
    v("MatchScoreDisplay", s.MatchScoreDisplay);
    v("BoardDisplayScore", s.BoardDisplayScore);
}

template <class V>
void VisitFields(V& v, SavedTeamTrick& t) {
    v("TrickStarter", t.TrickStarter);
    v("PlayerSteps", t.PlayerSteps);
    v("BiggestCard", t.BiggestCard);
    v("SpadesBroken", t.SpadesBroken);
    v("OurTeamStep", t.OurTeamStep);
    v("TheirTeamStep", t.TheirTeamStep);
}

template <class V>
void VisitFields(V& v, Player& p) {
    v("PlayerId", p.PlayerId);
    v("Nickname", p.Nickname);
    v("Avatar", p.Avatar);
    v("State", p.State);
    v("HandCards", p.HandCards);
    v("TableCard", p.TableCard);
    v("PlayerIndex", p.PlayerIndex);
    v("IsMe", p.IsMe);
    v("IsPartner", p.IsPartner);
    v("RoundTricks", p.RoundTricks);
    v("RoundBid", p.RoundBid);
    v("MatchScore", p.MatchScore);
    v("RoundScore", p.RoundScore);
    v("MatchBag", p.MatchBag);
    v("HaveBid", p.HaveBid);
    v("HaveDealBlindNil", p.HaveDealBlindNil);
    v("NilBroken", p.NilBroken);
    v("BlindNil", p.BlindNil);
    v("RunOutSuits", p.RunOutSuits);
    v("RestartRoundsCount", p.RestartRoundsCount);
}

template <class V>
void VisitFields(V& v, Team& t) {
    v("Id", t.Id);
    v("Ids", t.Ids);
    v("IsMyTeam", t.IsMyTeam);
    v("RoundScore", t.RoundScore);
    v("NilScore", t.NilScore);
    v("RoundBid", t.RoundBid);
    v("RoundTricks", t.RoundTricks);
    v("MatchScore", t.MatchScore);
    v("RoundBag", t.RoundBag);
    v("Sandbag", t.Sandbag);
    v("SandbagScore", t.SandbagScore);
    v("SandbagFaildCurRound", t.SandbagFaildCurRound);
    v("MeetBid", t.MeetBid);
    v("justMeetBid", t.justMeetBid);
}

// The members of Match, first in both matches.
template <class V>
void VisitMatchFields(V& v, Match& m) {
    v("Id", m.Id);
    v("Multiplayer", m.Multiplayer);
    v("State", m.State);
    v("Round", m.Round);
    v("MatchPoint", m.MatchPoint);
    v("MercyScore", m.MercyScore);
    v("NilScore", m.NilScore);
    v("RemainingCards", m.RemainingCards.Edit());
    v("TrickStarter", m.TrickStarter);
    v("RoundStarter", m.RoundStarter);
    v("SpadesBroken", m.SpadesBroken);
    v("SandbagEnabled", m.SandbagEnabled);
    v("NilSuccess", m.NilSuccess);
    v("NilRounds", m.NilRounds);
    v("Shutouts", m.Shutouts);
    // These are the tricks in their saved form, with seats named by id. The match converts its own
    // records, which is why the writer calls OnBeforeSerialize before it walks this list.
    v("currentRoundTricks_team", m.currentRoundTricks_team);
}

template <class V>
void VisitFields(V& v, SoloMatch& m) {
    VisitMatchFields(v, m);
}

// The partnership match's tallies, after its teams.
template <class V>
void VisitTeamMatchTallies(V& v, TeamMatch& m) {
    v("TeamBidsMet", m.TeamBidsMet);
    v("OpponentBidsMet", m.OpponentBidsMet);
    v("PartnerNilSuccess", m.PartnerNilSuccess);
    v("PartnerNilRounds", m.PartnerNilRounds);
    v("OpponentNilSuccess", m.OpponentNilSuccess);
    v("OpponentNilRounds", m.OpponentNilRounds);
    v("Mode", m.Mode);
}

template <class V>
void VisitFields(V& v, TeamMatch& m) {
    VisitMatchFields(v, m);
    v("Teams", m.Teams);
    VisitTeamMatchTallies(v, m);
}

// A partnership match read into an existing match object, its teams aside (they are read into the
// existing team objects).
struct MatchInPlace {
    TeamMatch& match;
};

template <class V>
void VisitFields(V& v, MatchInPlace& r) {
    // Teams is left out on purpose. Reading it as an ordinary list would clear the vector and make
    // new Team objects, and pointers such as OurTeam and TheirTeam would be left on destroyed
    // ones.
    VisitMatchFields(v, r.match);
    VisitTeamMatchTallies(v, r.match);
}

// The members of Game, first in every per-mode record.
template <class V>
void VisitGameFields(V& v, Game& g) {
    v("Id", g.Id);
    v("Won", g.Won);
    v("Lost", g.Lost);
    v("Rounds", g.Rounds);
    v("HighScore", g.HighScore);
    v("TotalScore", g.TotalScore);
    v("CurrentWinningStreak", g.CurrentWinningStreak);
    v("LongestWinningStreak", g.LongestWinningStreak);
    v("NilSuccess", g.NilSuccess);
    v("NilRounds", g.NilRounds);
    v("Shutouts", g.Shutouts);
    v("MostRoundsPerGame", g.MostRoundsPerGame);
    v("MutilPlayer", g.MutilPlayer);
    v("Players", g.Players);
}

template <class V>
void VisitFields(V& v, TeamGame& g) {
    VisitGameFields(v, g);
    v("TeamBidsMet", g.TeamBidsMet);
    v("OpponentBidsMet", g.OpponentBidsMet);
    v("PartnerNilSuccess", g.PartnerNilSuccess);
    v("PartnerNilRounds", g.PartnerNilRounds);
    v("OpponentNilSuccess", g.OpponentNilSuccess);
    v("OpponentNilRounds", g.OpponentNilRounds);
    // The match stands after Players in the list, so the record already has its seats when the
    // reader passes it the match.
    v("match", MatchOf<TeamGame>{g});
}

template <class V>
void VisitFields(V& v, SoloGame& g) {
    VisitGameFields(v, g);
    v("match", MatchOf<SoloGame>{g});
}

template <class V>
void VisitFields(V& v, StatisticsData& s) {
    v("Queue", s.Queue);
}

template <class V>
void VisitFields(V& v, GameData& d) {
    v("ShouldReportUserFunnel", d.ShouldReportUserFunnel);
    v("PlayerId", d.PlayerId);
    v("Avatar", d.Avatar);
    v("Nickname", d.Nickname);
    v("PartnerAvatar", d.PartnerAvatar);
    v("TutorialRound", d.TutorialRound);
    v("TotalMatch", d.TotalMatch);
    v("TotalRound", d.TotalRound);
    v("game", DocumentAccess::game(d));
    v("multiTeamGame", DocumentAccess::multiTeamGame(d));
    v("soloGame", DocumentAccess::soloGame(d));
    v("RelaxedHardGame", d.RelaxedHardGame);
    v("RateUs", d.RateUs);
    v("RateScenePopTime", d.RateScenePopTime);
    v("RateScenePopCount", d.RateScenePopCount);
    v("InstallTime", d.InstallTime);
    v("RemoveAdsExpiredTime", d.RemoveAdsExpiredTime);
    v("PlayTime", d.PlayTime);
    v("interstitialAdPlayedCount", d.interstitialAdPlayedCount);
    v("lastInterstitialAdTime", d.lastInterstitialAdTime);
    v("CompletedTutorials", d.CompletedTutorials);
    v("Statistics", d.Statistics);
    v("SoundOn", d.SoundOn);
    v("VibrateOn", d.VibrateOn);
    v("MatchPoint", d.MatchPoint);
    v("MercyScore", d.MercyScore);
    v("Sandbag", d.Sandbag);
    v("BlindNil", d.BlindNil);
    v("CardRegisterBtn", d.CardRegisterBtn);
    v("BiddingHint", d.BiddingHint);
    v("PlayingHint", d.PlayingHint);
    v("HardMode", d.HardMode);
    v("ShowReactions", d.ShowReactions);
    v("IndividualBids", d.IndividualBids);
    v("RightHanded", d.RightHanded);
    v("SortCardsDesc", d.SortCardsDesc);
    v("PokerFaceStyle", d.PokerFaceStyle);
    v("PokerBackStyle", d.PokerBackStyle);
    v("TableStyle", d.TableStyle);
    v("EventTableStyle", d.EventTableStyle);
    v("EventCardFaceStyle", d.EventCardFaceStyle);
    v("EventCardBackStyle", d.EventCardBackStyle);
    v("themeEventName", d.themeEventName);
    v("HasThemeEventPreset", d.HasThemeEventPreset);
    v("LastTimeThemeEventPreviewPop", d.LastTimeThemeEventPreviewPop);
    v("playTutorialFlag", DocumentAccess::playTutorialFlag(d));
    v("skipTeamGameTutorial", d.skipTeamGameTutorial);
    // The menu's table options.
    v("ShowLastTrick", UnlessDefault<bool>{d.ShowLastTrick, false});
    // The fallback has to equal the member's initial value in GameData. A speed of 0 writes
    // nothing and comes back as whatever a new GameData holds, while 2 is written and read
    // normally.
    v("AnimationSpeed", UnlessDefault<int>{d.AnimationSpeed, 0});
    v("TurnMarker", UnlessDefault<bool>{d.TurnMarker, false});
    v("ShowDealNumber", UnlessDefault<bool>{d.ShowDealNumber, false});
    v("ReplayDeal", UnlessDefault<std::string>{d.ReplayDeal, {}});
    v("ReplayReturn", UnlessDefault<std::string>{d.ReplayReturn, {}});
}

// The seats and the match of a partnership record, as a replayed deal keeps them to come back to.
struct MatchRecord {
    TeamGame& game;
};

template <class V>
void VisitFields(V& v, MatchRecord& r) {
    // The statistics of the record are not part of this list, so reading such a text back leaves
    // them as they are.
    v("Players", r.game.Players);
    v("match", MatchOf<TeamGame>{r.game});
}

// ---------------------------------------------------------------- kinds of members

template <class T>
struct IsVector : std::false_type {};
// This and the following traits recognise a wrapper by its template, so that Write and Read can
// choose a branch at compile time.
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOwned : std::false_type {};
template <class T>
struct IsOwned<std::unique_ptr<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsMatchOf : std::false_type {};
template <class G>
struct IsMatchOf<MatchOf<G>> : std::true_type {};
template <class T>
struct IsUnlessDefault : std::false_type {};
template <class T>
struct IsUnlessDefault<UnlessDefault<T>> : std::true_type {};

// A record with a field list.
template <class T>
concept Record = requires(T& r, int& v) {
    // The int merely takes the visitor's place: only the signature is checked and the body is not
    // instantiated. A new field list must stand above this concept, because for types from
    // Spades::Data the lookup made here finds only overloads declared before it.
    VisitFields(v, r);
};

// The value an absent record is written as: every member at its type's default.
template <class T>
T& Blank() {
    // One shared object serves all writes of an absent record, so it must stay unchanged; the
    // writer only reads it.
    static T blank;
    return blank;
}
template <>
TeamMatch& Blank<TeamMatch>() {
    // A new TeamMatch has the Mode "Normal", which has to be emptied here: IsAbsentForm recognises
    // an absent match by its empty Mode, among other things.
    static std::unique_ptr<TeamMatch> blank = [] {
        auto b = std::make_unique<TeamMatch>();
        b->Mode.clear();  // every member at its type's default
        return b;
    }();
    return *blank;
}

// ---------------------------------------------------------------- writing through the lists

class Writer {
  public:
    explicit Writer(Out& o) : o_(o) {}

    template <class T>
    void operator()(std::string_view key, T&& member) {
        if constexpr (IsUnlessDefault<std::remove_cvref_t<T>>::value) {
            // Returns before the key is written, so the member leaves neither a key nor a comma
            // behind.
            if (member.value == member.fallback) return;
            o_.Key(key);
            Write(member.value);
        } else {
            o_.Key(key);
            // member has a name and is therefore an lvalue, so Write can take both real members
            // and temporaries such as MatchOf by reference.
            Write(member);
        }
    }

    template <Record R>
    void WriteRecord(R& record) {
        o_.Open('{');
        // Each member comes back to operator() and from there to Write, which calls WriteRecord
        // again for nested records.
        VisitFields(*this, record);
        o_.Close('}');
    }

  private:
    template <class T>
    void Write(T& value) {
        using U = std::remove_const_t<T>;
        if constexpr (std::is_enum_v<U>) {
            // Enumerations are stored by number, so renumbering the enumerators would change the
            // meaning of documents already written.
            o_.Value(static_cast<int>(value));
        } else if constexpr (Record<U>) {
            WriteRecord(value);
        } else if constexpr (IsMatchOf<U>::value) {
            auto* m = value.game.ExistingMatch();
            if (m != nullptr) {
                // Has to run before the fields are walked, as it brings the saved form of the
                // match up to date. It changes the match, which is one reason why writing takes
                // its data as non-const.
                m->OnBeforeSerialize();
                WriteRecord(*m);
            } else {
                // m is null here, but its declared type still tells which blank match to write.
                WriteRecord(Blank<std::remove_pointer_t<decltype(m)>>());
            }
        } else if constexpr (IsOwned<U>::value) {
            using R = typename U::element_type;
            // An absent record is written as a complete object, and the reader makes a record from
            // any object, so it comes back present with default values.
            WriteRecord(value ? *value : Blank<R>());
        } else if constexpr (IsOptional<U>::value) {
            // An empty optional is written as a record of defaults too, so a trick without a team
            // step is read back with one whose scores are 0.
            typename U::value_type record = value.value_or(typename U::value_type{});
            WriteRecord(record);
        } else if constexpr (IsVector<U>::value) {
            using E = typename U::value_type;
            if constexpr (IsOwned<E>::value || Record<E>) {
                o_.Open('[');
                for (auto& e : value) {
                    if constexpr (IsOwned<E>::value) {
                        // Skipped before Element, so a null entry leaves no stray comma; the
                        // entries after it move up by one place.
                        if (!e) continue;
                        o_.Element();
                        WriteRecord(*e);
                    } else {
                        o_.Element();
                        WriteRecord(e);
                    }
                }
                o_.Close(']');
            } else {
                o_.Value(value);
            }
        } else {
            o_.Value(value);
        }
    }

    Out& o_;
};

// ---------------------------------------------------------------- reading through the lists

// A member's key that is missing, or holds a value of the wrong kind, leaves the member as it is.
class Reader {
  public:
    explicit Reader(const Json& j) : j_(j) {}

    // Takes a forwarding reference because the field lists pass both members and temporary
    // wrappers.
    template <class T>
    void operator()(const char* key, T&& member) {
        const Json* v = Find(j_, key);
        if (v == nullptr) return;
        if constexpr (IsUnlessDefault<std::remove_cvref_t<T>>::value)
            Read(*v, member.value);
        else
            Read(*v, member);
    }

    template <Record R>
    static void ReadRecord(const Json& j, R& record) {
        Reader reader(j);
        VisitFields(reader, record);
    }

  private:
    template <class T>
    static void Read(const Json& v, T& out) {
        using U = std::remove_const_t<T>;
        if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, TrickStarterId>) {
            if (v.is_string()) out = v.get<std::string>();
        } else if constexpr (std::is_same_v<U, bool>) {
            // Only true and false count; a number such as 1 leaves the member alone.
            if (v.is_boolean()) out = v.get<bool>();
        } else if constexpr (std::is_same_v<U, int>) {
            // The result can be ignored, since a failed conversion does not touch out.
            ToInt(v, out);
        } else if constexpr (std::is_same_v<U, int64_t>) {
            ToInt64(v, out);
        } else if constexpr (std::is_same_v<U, float>) {
            if (v.is_number()) {
                const double d = v.get<double>();
                // A number beyond the float range, such as 1e39, is left out rather than cast,
                // because that conversion would be undefined.
                if (std::isfinite(d) && std::fabs(d) <= FLT_MAX) out = float(d);
            }
        } else if constexpr (std::is_enum_v<U>) {
            int value;
            // Any int is accepted, even one without an enumerator. MendDocument checks the states
            // of seats and matches afterwards.
            if (ToInt(v, value)) out = static_cast<U>(value);
        } else if constexpr (Record<U>) {
            if (v.is_object()) ReadRecord(v, out);
        } else if constexpr (IsMatchOf<U>::value) {
            if (!v.is_object()) return;
            using M = std::remove_pointer_t<decltype(out.game.ExistingMatch())>;
            // The match is built and completed apart from the record and handed over at the end,
            // so the record keeps what it had if this one turns out to be the absent form.
            auto m = std::make_unique<M>();
            ReadRecord(v, *m);
            m->OnAfterDeserialize();
            // An absent match was written with defaults: it stays absent so that the first demand makes a
            // proper one (with an Id and the Mode of the settings).
            if (!IsAbsentForm(*m)) out.game.SetMatch(std::move(m));
        } else if constexpr (IsOwned<U>::value) {
            if (!v.is_object()) return;
            // A fresh object replaces the old one, so members missing from the text take their
            // defaults instead of keeping earlier values. Pointers to the old object become
            // invalid.
            out = std::make_unique<typename U::element_type>();
            ReadRecord(v, *out);
        } else if constexpr (IsOptional<U>::value) {
            if (!v.is_object()) return;
            typename U::value_type record;
            ReadRecord(v, record);
            out = record;
        } else if constexpr (IsVector<U>::value) {
            if (!v.is_array()) return;
            using E = typename U::value_type;
            // The list is replaced as a whole, not merged. Entries of the wrong kind are dropped
            // one by one: [1, "x", 3] read into a list of int gives 1 and 3.
            out.clear();
            for (const auto& e : v) {
                if constexpr (IsOwned<E>::value) {
                    if (!e.is_object()) continue;
                    auto record = std::make_unique<typename E::element_type>();
                    ReadRecord(e, *record);
                    out.push_back(std::move(record));
                } else if constexpr (Record<E>) {
                    if (!e.is_object()) continue;
                    E record;
                    ReadRecord(e, record);
                    out.push_back(std::move(record));
                } else {
                    E value;
                    if constexpr (std::is_same_v<E, std::string>) {
                        if (e.is_string()) out.push_back(e.get<std::string>());
                    } else if (ToInt(e, value)) {
                        out.push_back(value);
                    }
                }
            }
        } else {
            // The condition depends on U, so it fails only if a member of an unsupported type
            // really reaches this branch.
            static_assert(sizeof(U) == 0, "a member kind the document has no form for");
        }
    }

    // The form an absent match takes once read back: no Id, no mode, never started.
    static bool IsAbsentForm(const TeamMatch& m) {
        // All three must hold. A match that has not started but still carries its default Mode
        // "Normal" is kept.
        return m.Id.empty() && m.Mode.empty() && m.State == MatchState::NewMatch;
    }
    static bool IsAbsentForm(const SoloMatch& m) { return m.Id.empty() && m.State == MatchState::NewMatch; }

    const Json& j_;
};

}  // namespace

// ---------------------------------------------------------------- the document

std::string WriteText(GameData& data) {
    // Room is reserved up front so that the string does not have to grow and copy itself again and
    // again while members are appended.
    Out o;
    o.s.reserve(16384);
    Writer(o).WriteRecord(data);
    // o.s is a member of a local and not a local itself, so without the move the whole text would
    // be copied.
    return std::move(o.s);
}

Json Write(GameData& data) {
    // Parses the finished text again, so this tree and the stored text cannot differ in content.
    return Json::parse(WriteText(data));
}

std::unique_ptr<GameData> Read(std::string_view text) {
    // With exceptions turned off the parser returns a discarded value on bad text, and the next
    // line turns that into this module's own ParseError.
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) throw ParseError("the stored text is not valid JSON");
    if (!j.is_object()) throw ParseError("the stored text is not a JSON object");

    // Reading starts from a default GameData, so a document that lacks some keys still gives a
    // complete object. Ranges are not checked here; that is the work of MendDocument.
    auto d = std::make_unique<GameData>();
    Reader::ReadRecord(j, *d);
    // Owner is a pointer back to the document and is not stored, so it is set here. It stays valid
    // when the unique_ptr is moved to the caller, since the GameData itself does not move.
    for (Game* g : {static_cast<Game*>(DocumentAccess::game(*d).get()),
                    static_cast<Game*>(DocumentAccess::multiTeamGame(*d).get()),
                    static_cast<Game*>(DocumentAccess::soloGame(*d).get()),
                    static_cast<Game*>(d->RelaxedHardGame.get())})
        if (g != nullptr) g->Owner = d.get();
    return d;
}

std::string WriteMatchRecord(TeamGame& record) {
    Out o;
    MatchRecord r{record};
    Writer(o).WriteRecord(r);
    return std::move(o.s);
}

// The shape is tested before anything is stored, so a false result leaves the record untouched.
bool ReadMatchRecord(std::string_view text, TeamGame& record) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return false;
    const Json* players = Find(j, "Players");
    const Json* match = Find(j, "match");
    if (players == nullptr || !players->is_array() || players->size() != 4 || match == nullptr ||
        !match->is_object())
        return false;
    // The list reader silently skips entries that are not objects, which would leave fewer than
    // four seats; such a text is refused here instead.
    for (const auto& p : *players)
        if (!p.is_object()) return false;
    MatchRecord r{record};
    // This makes new seat objects, so pointers to the old ones must not be used afterwards.
    // ReadMatchRecordInPlace is the variant that keeps them.
    Reader::ReadRecord(j, r);
    return true;
}

// Reads into the existing seats, match and teams, so pointers to them stay valid. In exchange the
// record must already be complete, and a member missing from the text keeps its current value
// rather than its default.
bool ReadMatchRecordInPlace(std::string_view text, TeamGame& record) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return false;
    const Json* players = Find(j, "Players");
    const Json* match = Find(j, "match");
    if (players == nullptr || !players->is_array() || players->size() != 4 || match == nullptr ||
        !match->is_object())
        return false;
    const Json* teams = Find(*match, "Teams");
    if (teams == nullptr || !teams->is_array() || teams->size() != 2) return false;
    TeamMatch* m = record.ExistingMatch();
    // There must be an object ready for each one in the text: a match, four seats and two teams.
    if (m == nullptr || record.Players.size() != 4 || m->Teams.size() != 2) return false;
    for (size_t i = 0; i < 4; ++i)
        if (!record.Players[i] || !(*players)[i].is_object()) return false;
    for (size_t i = 0; i < 2; ++i)
        if (!m->Teams[i] || !(*teams)[i].is_object()) return false;
    // Storing starts only after all the tests above, so a refused text cannot leave the record
    // half changed.
    for (size_t i = 0; i < 4; ++i) Reader::ReadRecord((*players)[i], *record.Players[i]);
    MatchInPlace r{*m};
    Reader::ReadRecord(*match, r);
    for (size_t i = 0; i < 2; ++i) Reader::ReadRecord((*teams)[i], *m->Teams[i]);
    // Comes last because by then the seats, the match and both teams hold the values that were
    // read.
    m->OnAfterDeserialize();
    return true;
}

}  // namespace Document
}  // namespace Spades::Data
