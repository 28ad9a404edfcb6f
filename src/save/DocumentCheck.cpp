/*
 * Tests a GameData that has just been read against the ranges and shapes the rules can produce,
 * and repairs it in place. MendDocument is the way in: it settles the document's own settings
 * first, then goes through the per-mode records. The Check functions only note faults in a Faults
 * collector, while the Mend functions also change the value. How much is replaced depends on where
 * the fault lies: a bad counter is reset alone, a bad match is replaced alone, and bad seats take
 * their match with them. The collected lines end up in the one list that is returned.
 */
#include "save/DocumentCheck.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "rules/Trick.h"
#include "save/GameData.h"

namespace Spades::Data {

// The sum is formed in 64 bits, so two int-sized values cannot overflow before the clamp. With a =
// 2147483647 and b = 1 the sum is 2147483648, and a stays at the default hi.
void AddClamped(int& a, long long b, int lo, int hi) {
    const long long sum = static_cast<long long>(a) + b;
    a = static_cast<int>(std::clamp<long long>(sum, lo, hi));
}

namespace {

// Collects what is wrong with one record; the caller decides how the record is mended.
class Faults {
  public:
    explicit Faults(std::string where) : where_(std::move(where)) {}
    bool Any() const { return !lines_.empty(); }
    // The record's name goes in front of the text, so a seat fault reads "game seats: RoundBid 14
    // is outside 0..13".
    void Add(const std::string& what) { lines_.push_back(where_ + ": " + what); }
    // The value must lie in [lo, hi].
    bool Range(const char* name, long long value, long long lo, long long hi) {
        // Both bounds are allowed values. A failure is only noted here and the value stays as it
        // is; a caller that wants to reset it acts on the false result.
        if (value >= lo && value <= hi) return true;
        Add(std::string(name) + " " + std::to_string(value) + " is outside " + std::to_string(lo) + ".." +
            std::to_string(hi));
        return false;
    }
    std::vector<std::string>& Lines() { return lines_; }

  private:
    std::string where_;
    std::vector<std::string> lines_;
};

void Append(std::vector<std::string>& out, Faults& f) {
    out.insert(out.end(), f.Lines().begin(), f.Lines().end());
}

// A counter out of range is set to 0 on its own.
void MendCounter(Faults& f, const char* name, int& value, int lo = 0, int hi = kMaxCount) {
    // Zero lies inside every range passed to this function, also the signed one of TotalScore, so
    // the replacement passes the same check.
    if (!f.Range(name, value, lo, hi)) value = 0;
}

// Cuts a text to at most `chars` UTF-8 characters.
bool CutText(std::string& text, size_t chars) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so count goes up
        // once per character whatever its length in bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++count > chars) {
            // i is the first byte of the character that is one too many, so the cut falls between
            // characters. With chars = 32, a text of 32 two-byte characters keeps all its 64
            // bytes.
            text.resize(i);
            return true;
        }
    }
    return false;
}

// An empty list is valid. The size test comes first, which bounds the work on an oversized list,
// and a card that appears twice fails because insert reports that it was already there.
bool ValidCards(const std::vector<int>& cards, size_t most) {
    if (cards.size() > most) return false;
    std::set<int> seen;
    for (int c : cards)
        if (c < 0 || c > 51 || !seen.insert(c).second) return false;
    return true;
}

// ---------------------------------------------------------------- seats

void CheckSeat(Faults& f, const Player& p) {
    // The reader casts whatever integer it finds to the enumeration, so a state outside the known
    // ones can really arrive here.
    f.Range("seat state", static_cast<int>(p.State), 0, 5);
    if (!ValidCards(p.HandCards, 13)) f.Add("a hand that is not at most 13 distinct cards 0..51");
    // -1 stands for no card on the table, so the range starts one below the first card.
    f.Range("TableCard", p.TableCard, -1, 51);
    f.Range("PlayerIndex", p.PlayerIndex, 0, 3);
    f.Range("RoundTricks", p.RoundTricks, 0, 13);
    f.Range("RoundBid", p.RoundBid, 0, 13);
    f.Range("MatchScore", p.MatchScore, -kMaxScore, kMaxScore);
    f.Range("RoundScore", p.RoundScore, -kMaxScore, kMaxScore);
    f.Range("MatchBag", p.MatchBag, 0, kMaxScore);
    f.Range("RestartRoundsCount", p.RestartRoundsCount, 0, kMaxCount);
    if (p.RunOutSuits.size() > 4 ||
        std::any_of(p.RunOutSuits.begin(), p.RunOutSuits.end(), [](int s) { return s < 1 || s > 4; }))
        f.Add("void suits that are not suits 1..4");
}

// Four distinct seats, the human alone at seat 0, each with values a round can give.
void CheckSeats(Faults& f, const Game& g) {
    // Returning here keeps the loop below from indexing past a shorter list.
    if (g.Players.size() != 4) {
        f.Add(std::to_string(g.Players.size()) + " seats instead of four");
        return;
    }
    std::set<std::string> ids;
    for (size_t i = 0; i < 4; ++i) {
        const Player* p = g.Players[i].get();
        if (p == nullptr) {
            f.Add("a seat is missing");
            return;
        }
        if (p->PlayerId.empty() || !ids.insert(p->PlayerId).second) f.Add("seat ids are empty or shared");
        // The comparison works both ways: seat 0 without IsMe is a fault, and so is another seat
        // with it.
        if (p->IsMe != (i == 0)) f.Add("the human is not alone at seat 0");
        CheckSeat(f, *p);
    }
}

// ---------------------------------------------------------------- matches

void CheckTeam(Faults& f, const Team& t) {
    if (t.Ids.size() > 2) f.Add("a team of more than two seats");
    f.Range("team RoundScore", t.RoundScore, -kMaxScore, kMaxScore);
    f.Range("team NilScore", t.NilScore, -kMaxScore, kMaxScore);
    // Two seats may bid up to 13 each, hence 26, while the team's tricks share the 13 of the
    // round.
    f.Range("team RoundBid", t.RoundBid, 0, 26);
    f.Range("team RoundTricks", t.RoundTricks, 0, 13);
    f.Range("team MatchScore", t.MatchScore, -kMaxScore, kMaxScore);
    f.Range("team RoundBag", t.RoundBag, 0, 13);
    f.Range("team Sandbag", t.Sandbag, 0, kMaxScore);
    f.Range("team SandbagScore", t.SandbagScore, -kMaxScore, 0);
}

void CheckStep(Faults& f, const TeamStepData& s) {
    // The bounds match those of the same values in CheckTeam, as a step is a copy of them taken
    // during play.
    f.Range("step RoundScore", s.RoundScore, -kMaxScore, kMaxScore);
    f.Range("step NilScore", s.NilScore, -kMaxScore, kMaxScore);
    f.Range("step RoundTricks", s.RoundTricks, 0, 13);
    f.Range("step MatchScore", s.MatchScore, -kMaxScore, kMaxScore);
    f.Range("step Sandbag", s.Sandbag, 0, kMaxScore);
    f.Range("step MatchScoreDisplay", s.MatchScoreDisplay, -kMaxScore, kMaxScore);
    f.Range("step BoardDisplayScore", s.BoardDisplayScore, -kMaxScore, kMaxScore);
}

void CheckMatchBase(Faults& f, const Match& m) {
    // The state is tested before the early return below, so a bad state is noted even when nothing
    // else of the match is looked at.
    f.Range("State", static_cast<int>(m.State), 0, 7);
    // A match not started yet takes its settings and counters afresh when it starts.
    if (m.State == MatchState::NewMatch) return;
    f.Range("Round", m.Round, 0, kMaxRound);
    if (m.MatchPoint != 250 && m.MatchPoint != 500) f.Add("MatchPoint " + std::to_string(m.MatchPoint));
    // INT_MIN means that the mercy rule is off: no score can fall below it.
    if (m.MercyScore != -200 && m.MercyScore != INT_MIN) f.Add("MercyScore " + std::to_string(m.MercyScore));
    if (m.NilScore != 50 && m.NilScore != 100) f.Add("NilScore " + std::to_string(m.NilScore));
    if (!ValidCards(m.RemainingCards, 52)) f.Add("remaining cards that are not distinct cards 0..51");
    f.Range("NilSuccess", m.NilSuccess, 0, kMaxRound);
    f.Range("NilRounds", m.NilRounds, 0, kMaxRound);
    f.Range("Shutouts", m.Shutouts, 0, kMaxRound);
    // 52 cards among four seats make 13 tricks, so a round cannot hold more records.
    if (m.currentRoundTricks_team.size() > 13) f.Add("more than 13 trick records");
    for (const SavedTeamTrick& t : m.currentRoundTricks_team) {
        if (t.PlayerSteps.size() > 4) f.Add("a trick of more than four cards");
        f.Range("BiggestCard", t.BiggestCard, -1, 51);
        for (const SavedStepData& s : t.PlayerSteps) {
            // A step exists because a card was played, so -1 is not allowed here, unlike for
            // BiggestCard.
            f.Range("played card", s.Card, 0, 51);
            f.Range("step RoundTricks", s.RoundTricks, 0, 13);
        }
        if (t.OurTeamStep) CheckStep(f, *t.OurTeamStep);
        if (t.TheirTeamStep) CheckStep(f, *t.TheirTeamStep);
    }
}

void CheckTeamMatch(Faults& f, const TeamMatch& m) {
    CheckMatchBase(f, m);
    if (m.State == MatchState::NewMatch) return;
    // No teams at all is accepted as well as the full pair; a single team is not.
    if (m.Teams.size() != 0 && m.Teams.size() != 2) f.Add(std::to_string(m.Teams.size()) + " teams");
    for (const auto& t : m.Teams)
        if (t) CheckTeam(f, *t);
    f.Range("TeamBidsMet", m.TeamBidsMet, 0, kMaxRound);
    f.Range("OpponentBidsMet", m.OpponentBidsMet, 0, kMaxRound);
    f.Range("PartnerNilSuccess", m.PartnerNilSuccess, 0, kMaxRound);
    f.Range("PartnerNilRounds", m.PartnerNilRounds, 0, kMaxRound);
    // Both opponents can bid nil in the same round, so these two tallies may reach twice the
    // number of rounds.
    f.Range("OpponentNilSuccess", m.OpponentNilSuccess, 0, 2 * kMaxRound);
    f.Range("OpponentNilRounds", m.OpponentNilRounds, 0, 2 * kMaxRound);
}

// Before the deal no card lies on the table.
void CheckSeatsForMatch(Faults& f, const Game& g, MatchState state) {
    if (state != MatchState::DealCards) return;
    for (const auto& p : g.Players)
        if (p && p->TableCard != -1) f.Add("a table card before the deal");
}

// ---------------------------------------------------------------- records

void MendCounters(Faults& f, Game& g) {
    MendCounter(f, "Won", g.Won);
    MendCounter(f, "Lost", g.Lost);
    MendCounter(f, "Rounds", g.Rounds);
    MendCounter(f, "HighScore", g.HighScore, 0, kMaxScore);
    MendCounter(f, "TotalScore", g.TotalScore, -kMaxCount, kMaxCount);
    MendCounter(f, "CurrentWinningStreak", g.CurrentWinningStreak);
    MendCounter(f, "LongestWinningStreak", g.LongestWinningStreak);
    MendCounter(f, "NilSuccess", g.NilSuccess);
    MendCounter(f, "NilRounds", g.NilRounds);
    MendCounter(f, "Shutouts", g.Shutouts);
    MendCounter(f, "MostRoundsPerGame", g.MostRoundsPerGame, 0, kMaxRound);
    // The partnership tallies exist only in a TeamGame; for other records the shared counters
    // above are all there is to mend.
    if (auto* t = dynamic_cast<TeamGame*>(&g)) {
        MendCounter(f, "TeamBidsMet", t->TeamBidsMet);
        MendCounter(f, "OpponentBidsMet", t->OpponentBidsMet);
        MendCounter(f, "PartnerNilSuccess", t->PartnerNilSuccess);
        MendCounter(f, "PartnerNilRounds", t->PartnerNilRounds);
        MendCounter(f, "OpponentNilSuccess", t->OpponentNilSuccess);
        MendCounter(f, "OpponentNilRounds", t->OpponentNilRounds);
    }
}

void MendNames(Faults& f, Game& g) {
    for (auto& p : g.Players)
        if (p && CutText(p->Nickname, kMaxNicknameChars)) f.Add("a seat's nickname was cut");
}

// A record that is played (it has seats): its seats and its match.
void MendTeamRecord(GameData& d, TeamGame& g, const std::string& name, std::vector<std::string>& out) {
    // Counters and names get a collector of their own, so a fault in them does not count against
    // the seats or the match below.
    Faults counters(name);
    MendCounters(counters, g);
    MendNames(counters, g);
    Append(out, counters);
    // A record without an Id stops here, with its counters and names mended but its seats and
    // match not looked at.
    if (g.Id.empty()) return;

    Faults seats(name + " seats");
    CheckSeats(seats, g);
    if (TeamMatch* m = g.ExistingMatch()) CheckSeatsForMatch(seats, g, m->State);
    if (seats.Any()) {
        seats.Add("four new seats and a new match");
        Append(out, seats);
        // The seats are rebuilt before the new match is made, so the match starts with the new
        // ones. The old match is dropped without a check of its own.
        d.RebuildSeats(g);
        g.NewMatch();
        return;
    }
    if (TeamMatch* m = g.ExistingMatch()) {
        Faults match(name + " match");
        CheckTeamMatch(match, *m);
        if (match.Any()) {
            match.Add("a new match");
            Append(out, match);
            // The seats passed their check, so they are kept and only the match is replaced.
            g.NewMatch();
        }
    }
}

}  // namespace

std::vector<std::string> MendDocument(GameData& d) {
    std::vector<std::string> out;
    Faults doc("document");
    if (d.MatchPoint != 250 && d.MatchPoint != 500) {
        doc.Add("MatchPoint " + std::to_string(d.MatchPoint) + " is neither 250 nor 500; 250");
        d.MatchPoint = 250;
    }
    if (d.MercyScore != -200 && d.MercyScore != INT_MIN) {
        doc.Add("MercyScore " + std::to_string(d.MercyScore) + " is neither -200 nor off; off");
        d.MercyScore = INT_MIN;
    }
    // Zero would lie outside this range, so the replacement is 9999 and MendCounter cannot be
    // used.
    if (!doc.Range("TutorialRound", d.TutorialRound, 1, kMaxCount)) d.TutorialRound = 9999;
    MendCounter(doc, "TotalMatch", d.TotalMatch);
    MendCounter(doc, "TotalRound", d.TotalRound);
    MendCounter(doc, "RateScenePopCount", d.RateScenePopCount);
    MendCounter(doc, "interstitialAdPlayedCount", d.interstitialAdPlayedCount);
    // NaN compares false with everything, so the test for a value below 0 would let it through
    // without isfinite.
    if (!std::isfinite(d.PlayTime) || d.PlayTime < 0.f) {
        doc.Add("PlayTime below 0");
        d.PlayTime = 0.f;
    }
    if (CutText(d.Nickname, kMaxNicknameChars)) doc.Add("the nickname was cut");
    if (!doc.Range("AnimationSpeed", d.AnimationSpeed, 0, 2)) d.AnimationSpeed = 0;
    Append(out, doc);

    if (TeamGame* g = d.teamGame()) MendTeamRecord(d, *g, "game", out);
    if (TeamGame* g = d.multiTeamGameRecord()) MendTeamRecord(d, *g, "multiTeamGame", out);
    // Only the counters of this record are mended; its seats and match are not examined.
    if (TeamGame* g = d.RelaxedHardGame.get()) {
        Faults hard("RelaxedHardGame");
        MendCounters(hard, *g);
        Append(out, hard);
    }
    if (SoloGame* g = d.soloGameRecord()) {
        Faults solo("soloGame");
        MendCounters(solo, *g);
        MendNames(solo, *g);
        if (SoloMatch* m = g->ExistingMatch()) {
            CheckMatchBase(solo, *m);
            if (solo.Any()) g->NewMatch();
        }
        Append(out, solo);
    }
    return out;
}

}  // namespace Spades::Data
