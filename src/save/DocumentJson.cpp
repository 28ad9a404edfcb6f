#include "save/DocumentJson.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "rules/Trick.h"
#include "save/GameData.h"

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

// ---------------------------------------------------------------- small records

Json WriteStep(const PlayerStepData& s) {
    Json j;
    j["Id"] = s.Id;
    j["Card"] = s.Card;
    j["RoundTricks"] = s.RoundTricks;
    j["NilBroken"] = s.NilBroken;
    return j;
}
void ReadStep(const Json& j, PlayerStepData& s) {
    Get(j, "Id", s.Id);
    Get(j, "Card", s.Card);
    Get(j, "RoundTricks", s.RoundTricks);
    Get(j, "NilBroken", s.NilBroken);
}

Json WriteTeamStep(const std::optional<TeamStepData>& present) {
    const TeamStepData s = present.value_or(TeamStepData{});
    Json j;
    j["RoundScore"] = s.RoundScore;
    j["NilScore"] = s.NilScore;
    j["RoundTricks"] = s.RoundTricks;
    j["MatchScore"] = s.MatchScore;
    j["Sandbag"] = s.Sandbag;
    j["MeetBid"] = s.MeetBid;
    j["MatchScoreDisplay"] = s.MatchScoreDisplay;
    j["BoardDisplayScore"] = s.BoardDisplayScore;
    return j;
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

Json WriteTrick(const TeamTrick& t) {
    Json j;
    j["TrickStarter"] = t.TrickStarter;
    Json steps = Json::array();
    for (const auto& s : t.PlayerSteps) steps.push_back(WriteStep(s));
    j["PlayerSteps"] = std::move(steps);
    j["BiggestCard"] = t.BiggestCard;
    j["SpadesBroken"] = t.SpadesBroken;
    j["OurTeamStep"] = WriteTeamStep(t.OurTeamStep);
    j["TheirTeamStep"] = WriteTeamStep(t.TheirTeamStep);
    return j;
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

void WriteGameBase(Json& j, const Game& g) {
    j["Id"] = g.Id;
    j["Won"] = g.Won;
    j["Lost"] = g.Lost;
    j["Rounds"] = g.Rounds;
    j["HighScore"] = g.HighScore;
    j["TotalScore"] = g.TotalScore;
    j["CurrentWinningStreak"] = g.CurrentWinningStreak;
    j["LongestWinningStreak"] = g.LongestWinningStreak;
    j["NilSuccess"] = g.NilSuccess;
    j["NilRounds"] = g.NilRounds;
    j["Shutouts"] = g.Shutouts;
    j["MostRoundsPerGame"] = g.MostRoundsPerGame;
    j["MutilPlayer"] = g.MutilPlayer;
    Json players = Json::array();
    for (const auto& p : g.Players)
        if (p) players.push_back(WritePlayer(*p));
    j["Players"] = std::move(players);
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

void WriteMatchBase(Json& j, const Match& m) {
    j["Id"] = m.Id;
    j["Multiplayer"] = m.Multiplayer;
    j["State"] = static_cast<int>(m.State);
    j["Round"] = m.Round;
    j["MatchPoint"] = m.MatchPoint;
    j["MercyScore"] = m.MercyScore;
    j["NilScore"] = m.NilScore;
    j["RemainingCards"] = m.RemainingCards;
    j["TrickStarter"] = m.TrickStarter;
    j["RoundStarter"] = m.RoundStarter;
    j["SpadesBroken"] = m.SpadesBroken;
    j["SandbagEnabled"] = m.SandbagEnabled;
    j["NilSuccess"] = m.NilSuccess;
    j["NilRounds"] = m.NilRounds;
    j["Shutouts"] = m.Shutouts;
    Json tricks = Json::array();
    for (const auto& t : m.currentRoundTricks_team) tricks.push_back(WriteTrick(t));
    j["currentRoundTricks_team"] = std::move(tricks);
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

Json WriteSoloGame(const SoloGame* g) {
    static const SoloGame blank;
    const SoloGame& game = g ? *g : blank;
    Json j;
    WriteGameBase(j, game);
    Json match;
    if (SoloMatch* m = game.ExistingMatch()) {
        m->OnBeforeSerialize();
        WriteMatchBase(match, *m);
    } else {
        static const SoloMatch blankMatch;
        WriteMatchBase(match, blankMatch);
    }
    j["match"] = std::move(match);
    return j;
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

Json WritePlayer(const Player& p) {
    Json j;
    j["PlayerId"] = p.PlayerId;
    j["Nickname"] = p.Nickname;
    j["Avatar"] = p.Avatar;
    j["State"] = static_cast<int>(p.State);
    j["HandCards"] = p.HandCards;
    j["TableCard"] = p.TableCard;
    j["PlayerIndex"] = p.PlayerIndex;
    j["IsMe"] = p.IsMe;
    j["IsPartner"] = p.IsPartner;
    j["RoundTricks"] = p.RoundTricks;
    j["RoundBid"] = p.RoundBid;
    j["MatchScore"] = p.MatchScore;
    j["RoundScore"] = p.RoundScore;
    j["MatchBag"] = p.MatchBag;
    j["HaveBid"] = p.HaveBid;
    j["HaveDealBlindNil"] = p.HaveDealBlindNil;
    j["NilBroken"] = p.NilBroken;
    j["BlindNil"] = p.BlindNil;
    j["RunOutSuits"] = p.RunOutSuits;
    j["RestartRoundsCount"] = p.RestartRoundsCount;
    return j;
}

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

Json WriteTeam(const Team& t) {
    Json j;
    j["Id"] = t.Id;
    j["Ids"] = t.Ids;
    j["IsMyTeam"] = t.IsMyTeam;
    j["RoundScore"] = t.RoundScore;
    j["NilScore"] = t.NilScore;
    j["RoundBid"] = t.RoundBid;
    j["RoundTricks"] = t.RoundTricks;
    j["MatchScore"] = t.MatchScore;
    j["RoundBag"] = t.RoundBag;
    j["Sandbag"] = t.Sandbag;
    j["SandbagScore"] = t.SandbagScore;
    j["SandbagFaildCurRound"] = t.SandbagFaildCurRound;
    j["MeetBid"] = t.MeetBid;
    j["justMeetBid"] = t.justMeetBid;
    return j;
}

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

Json WriteTeamMatch(const TeamMatch* m) {
    Json j;
    if (m == nullptr) {
        static const std::unique_ptr<TeamMatch> blank = [] {
            auto b = std::make_unique<TeamMatch>();
            b->Mode.clear();  // every member at its type's default
            return b;
        }();
        m = blank.get();
    }
    WriteMatchBase(j, *m);
    Json teams = Json::array();
    for (const auto& t : m->Teams)
        if (t) teams.push_back(WriteTeam(*t));
    j["Teams"] = std::move(teams);
    j["TeamBidsMet"] = m->TeamBidsMet;
    j["OpponentBidsMet"] = m->OpponentBidsMet;
    j["PartnerNilSuccess"] = m->PartnerNilSuccess;
    j["PartnerNilRounds"] = m->PartnerNilRounds;
    j["OpponentNilSuccess"] = m->OpponentNilSuccess;
    j["OpponentNilRounds"] = m->OpponentNilRounds;
    j["Mode"] = m->Mode;
    return j;
}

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

Json WriteTeamGame(const TeamGame* g) {
    static const TeamGame blank;
    const TeamGame& game = g ? *g : blank;
    Json j;
    WriteGameBase(j, game);
    j["TeamBidsMet"] = game.TeamBidsMet;
    j["OpponentBidsMet"] = game.OpponentBidsMet;
    j["PartnerNilSuccess"] = game.PartnerNilSuccess;
    j["PartnerNilRounds"] = game.PartnerNilRounds;
    j["OpponentNilSuccess"] = game.OpponentNilSuccess;
    j["OpponentNilRounds"] = game.OpponentNilRounds;
    TeamMatch* m = game.ExistingMatch();
    if (m) m->OnBeforeSerialize();
    j["match"] = WriteTeamMatch(m);
    return j;
}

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

Json Write(GameData& d) {
    Json j;
    j["ShouldReportUserFunnel"] = d.ShouldReportUserFunnel;
    j["PlayerId"] = d.PlayerId;
    j["Avatar"] = d.Avatar;
    j["Nickname"] = d.Nickname;
    j["PartnerAvatar"] = d.PartnerAvatar;
    j["TutorialRound"] = d.TutorialRound;
    j["TotalMatch"] = d.TotalMatch;
    j["TotalRound"] = d.TotalRound;
    j["game"] = WriteTeamGame(DocumentAccess::game(d).get());
    j["multiTeamGame"] = WriteTeamGame(DocumentAccess::multiTeamGame(d).get());
    j["soloGame"] = WriteSoloGame(DocumentAccess::soloGame(d).get());
    j["RelaxedHardGame"] = WriteTeamGame(d.RelaxedHardGame.get());
    j["RateUs"] = d.RateUs;
    j["RateScenePopTime"] = d.RateScenePopTime;
    j["RateScenePopCount"] = d.RateScenePopCount;
    j["InstallTime"] = d.InstallTime;
    j["RemoveAdsExpiredTime"] = d.RemoveAdsExpiredTime;
    j["PlayTime"] = d.PlayTime;
    j["interstitialAdPlayedCount"] = d.interstitialAdPlayedCount;
    j["lastInterstitialAdTime"] = d.lastInterstitialAdTime;
    j["CompletedTutorials"] = d.CompletedTutorials;
    Json statistics;
    statistics["Queue"] = d.Statistics ? d.Statistics->Queue : std::vector<std::string>{};
    j["Statistics"] = std::move(statistics);
    j["SoundOn"] = d.SoundOn;
    j["VibrateOn"] = d.VibrateOn;
    j["MatchPoint"] = d.MatchPoint;
    j["MercyScore"] = d.MercyScore;
    j["Sandbag"] = d.Sandbag;
    j["BlindNil"] = d.BlindNil;
    j["CardRegisterBtn"] = d.CardRegisterBtn;
    j["BiddingHint"] = d.BiddingHint;
    j["PlayingHint"] = d.PlayingHint;
    j["HardMode"] = d.HardMode;
    j["ShowReactions"] = d.ShowReactions;
    j["IndividualBids"] = d.IndividualBids;
    j["RightHanded"] = d.RightHanded;
    j["SortCardsDesc"] = d.SortCardsDesc;
    j["PokerFaceStyle"] = d.PokerFaceStyle;
    j["PokerBackStyle"] = d.PokerBackStyle;
    j["TableStyle"] = d.TableStyle;
    j["EventTableStyle"] = d.EventTableStyle;
    j["EventCardFaceStyle"] = d.EventCardFaceStyle;
    j["EventCardBackStyle"] = d.EventCardBackStyle;
    j["themeEventName"] = d.themeEventName;
    j["HasThemeEventPreset"] = d.HasThemeEventPreset;
    j["LastTimeThemeEventPreviewPop"] = d.LastTimeThemeEventPreviewPop;
    j["playTutorialFlag"] = DocumentAccess::playTutorialFlag(d);
    j["skipTeamGameTutorial"] = d.skipTeamGameTutorial;
    return j;
}

std::string WriteText(GameData& data) {
    // Texts from outside (names, old records) may hold bytes that are no UTF-8: write them replaced
    // instead of failing the save.
    return Write(data).dump(-1, ' ', false, Json::error_handler_t::replace);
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
    return d;
}

}  // namespace Document
}  // namespace Spades::Data
