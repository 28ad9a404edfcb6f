/*
 * Covers what surrounds the play of cards: who sits where, which seat a walk or a round starts
 * from, what a new match or round clears, and what copies keep. NewMatch empties the table,
 * PlayerJoin then fixes seats and teams, and RecordOthers links the neighbours, so the three run
 * in that order. The starters are kept as player ids and looked up among the seats, which is why
 * ids that belong to nobody are tried as well.
 */
#include <set>

#include "RulesFixture.h"

namespace Spades::Data::Testing {
namespace {

class SeatsTest : public MatchFixture {};

TEST_F(SeatsTest, JoiningRotatesTheHumanToSeatZeroAndFormsTheTeams) {
    // [A, B, Me, C] -> [Me, C, A, B]
    Player a("A", "A", "", false), b("B", "B", "", false), me("Me", "Me", "", true), c("C", "C", "", false);
    // Not zero, so that the reset by PlayerJoin can be seen below.
    a.RestartRoundsCount = 2;
    match->NewMatch();
    match->PlayerJoin({&a, &b, &me, &c});
    // The ring is turned, not reshuffled: everybody keeps the same neighbours. Seats 0 and 2 then
    // form our team, seats 1 and 3 the other.
    ASSERT_EQ(match->Players, (std::vector<Player*>{&me, &c, &a, &b}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(match->Players[i]->PlayerIndex, i);
    EXPECT_EQ(a.RestartRoundsCount, 0);
    ASSERT_EQ(match->Teams.size(), 2u);
    EXPECT_EQ(match->OurTeam, match->Teams[0].get());
    EXPECT_TRUE(match->OurTeam->IsMyTeam);
    EXPECT_EQ(match->OurTeam->Players, (std::vector<Player*>{&me, &a}));
    EXPECT_EQ(match->OurTeam->Ids, (std::vector<std::string>{"Me", "A"}));
    EXPECT_EQ(match->TheirTeam->Players, (std::vector<Player*>{&c, &b}));
    // The flag marks the human's teammate alone; the human and both opponents have it off.
    EXPECT_TRUE(a.IsPartner);
    EXPECT_FALSE(me.IsPartner);
    EXPECT_FALSE(b.IsPartner);
    EXPECT_FALSE(c.IsPartner);
    EXPECT_EQ(a.team, match->OurTeam);
    EXPECT_EQ(b.team, match->TheirTeam);
    EXPECT_EQ(match->OurTeam->Opponents, match->TheirTeam);
    EXPECT_EQ(match->OurTeam->Id.size(), 36u);
    EXPECT_NE(match->OurTeam->Id, match->TheirTeam->Id);

    // The links follow the final seat order, so they are made after joining. They wrap round: seat
    // 3's next is seat 0.
    for (Player* p : match->Players) p->RecordOthers();
    EXPECT_EQ(me.Next, &c);
    EXPECT_EQ(me.Partner, &a);
    EXPECT_EQ(me.Previous, &b);
    EXPECT_EQ(b.Next, &me);
    EXPECT_EQ(match->NextPlayer(&b), &me);
    EXPECT_EQ(match->GetMe(), &me);
}

TEST_F(SeatsTest, WalksStartAtTheTrickStarter) {
    Seat();
    match->TrickStarter = match->Players[2]->PlayerId;
    std::vector<int> order;
    match->EachPlayer([&](Player* p) { order.push_back(p->PlayerIndex); });
    EXPECT_EQ(order, (std::vector<int>{2, 3, 0, 1}));

    // An id without a seat is no error: the walk falls back to seat 0, while the lookup gives
    // null.
    match->TrickStarter = "nobody";
    order.clear();
    for (Player* p : match->AllPlayers()) order.push_back(p->PlayerIndex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(match->GetTrickStarter(), nullptr);
}

TEST_F(SeatsTest, AStarterIdCopiedOverTheKeptOneNamesItsSeat) {
    Seat();
    match->TrickStarter = match->Players[2]->PlayerId;
    // The lookup is made once on purpose: a seat has to be remembered before a stale one could
    // come back after Assign().
    ASSERT_EQ(match->GetTrickStarter(), match->Players[2]);  // found once, then remembered
    // Ids of the kept length (copied in place), shorter and longer ones, and back to a seat's.
    const std::string ids[] = {match->Players[1]->PlayerId, "x", std::string(70, 'y'), std::string(70, 'z'),
                               match->Players[3]->PlayerId};
    // Each id replaces the one before it, so a remembered seat must be dropped even when the new
    // text has the same length, as with the first id and with the two of 70 characters.
    for (const std::string& id : ids) {
        match->TrickStarter.Assign(id);
        EXPECT_EQ(match->TrickStarter.str(), id);
        Player* named = nullptr;
        // The expected seat comes from a plain search by id and stays null for the ids nobody has.
        for (Player* p : match->Players)
            if (p->PlayerId == id) named = p;
        EXPECT_EQ(match->GetTrickStarter(), named) << id;
    }
}

TEST_F(SeatsTest, AllPlayersTestsThePredicateWhenItReachesASeat) {
    Seat();
    for (Player* p : match->Players) p->State = PlayerState::WaitPlayTrick;
    match->TrickStarter = match->Players[1]->PlayerId;
    std::vector<int> visited;
    // The predicate runs during the walk, not beforehand. A list made in advance would still hold
    // seat 3 and give 1, 2, 3, 0.
    for (Player* p : match->AllPlayers([](Player* s) { return s->State == PlayerState::WaitPlayTrick; })) {
        visited.push_back(p->PlayerIndex);
        // Playing seat 1 also moves seat 3 out of the wanted state before the walk reaches it.
        if (p->PlayerIndex == 1) match->Players[3]->State = PlayerState::WaitNextTrick;
        p->State = PlayerState::WaitNextTrick;
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 0}));
}

TEST_F(SeatsTest, RoundStarterIsRandomFirstThenRotates) {
    std::set<int> firsts;
    // Thirty seeds, so that each of the four seats gets to lead a first round at least once. The
    // seed is set before NewRound(), which draws the starter.
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        Platform::SeedAllRandom(seed);
        match = std::make_unique<TeamMatch>();
        Seat();
        match->NewRound();
        const int first = match->GetRoundStarter()->PlayerIndex;
        firsts.insert(first);
        EXPECT_EQ(match->TrickStarter, match->RoundStarter);
        for (int r = 1; r <= 4; ++r) {
            match->NewRound();
            // Four more rounds bring the lead back to where it began: from seat 2 it goes 3, 0, 1,
            // 2.
            EXPECT_EQ(match->GetRoundStarter()->PlayerIndex, (first + r) % 4);
            EXPECT_EQ(match->Round, r + 1);
        }
    }
    EXPECT_EQ(firsts.size(), 4u);
}

TEST_F(SeatsTest, NewMatchCopiesSettingsAndValuesNil) {
    struct Case {
        int points, tutorialRound, nil;
    };
    // Nil is worth 100 in the row with 500 points and tutorial round 9999. The last row also has
    // 500 points, but its tutorial round 1 keeps nil at 50.
    const Case cases[] = {{500, 9999, 100}, {250, 9999, 50}, {300, 2, 50}, {500, 1, 50}};
    for (const Case& c : cases) {
        settings.matchPoint = c.points;
        settings.tutorialRound = c.tutorialRound;
        settings.mercyScore = -200;
        settings.sandbag = true;
        // A leftover count, to show that NewMatch() clears it on a match that is used again.
        match->NilRounds = 3;
        match->NewMatch();
        EXPECT_EQ(match->NilScore, c.nil) << c.points << " " << c.tutorialRound;
        EXPECT_EQ(match->MatchPoint, c.points);
        EXPECT_EQ(match->MercyScore, -200);
        EXPECT_TRUE(match->SandbagEnabled);
        EXPECT_EQ(match->NilRounds, 0);
        EXPECT_EQ(match->Round, 0);
        // The seats are gone too, so PlayerJoin() has to follow before a round can start.
        EXPECT_TRUE(match->Players.empty());
    }
}

TEST_F(SeatsTest, NewRoundResetsSeatsAndTeams) {
    Seat();
    Player* me = match->GetMe();
    // Everything is dirtied first. What belongs to the round must be cleared, while the team's
    // bags and match score have to survive.
    me->BlindNil = true;
    me->RoundBid = 0;
    me->HaveBid = true;
    me->NilBroken = true;
    me->RunOutSuits = {2};
    me->TableCard = 5;
    match->OurTeam->RoundBid = 4;
    match->OurTeam->Sandbag = 7;
    match->OurTeam->MatchScore = 120;
    match->NewRound();
    EXPECT_EQ(match->State, MatchState::DealCards);
    EXPECT_EQ(me->State, PlayerState::WaitPoker);
    EXPECT_FALSE(me->BlindNil);
    EXPECT_FALSE(me->HaveBid);
    EXPECT_FALSE(me->NilBroken);
    EXPECT_TRUE(me->RunOutSuits.empty());
    EXPECT_EQ(me->TableCard, -1);
    EXPECT_EQ(match->OurTeam->RoundBid, 0);
    EXPECT_EQ(match->OurTeam->Sandbag, 7);
    EXPECT_EQ(match->OurTeam->MatchScore, 120);
    EXPECT_EQ(match->OurTeam->Board.row2.Text, "···");
    EXPECT_FALSE(match->SpadesBroken);
    EXPECT_TRUE(match->CurrentRoundTricks.empty());
    // All four suits have a group at this point, before DealCards() is called.
    EXPECT_EQ(match->RemainingCardsGroupBySuit().size(), 4u);
}

TEST_F(SeatsTest, CopiesForResultsAndSimulation) {
    Seat();
    match->NewRound();
    match->DealCards();
    // The deal gives card numbers; this makes the card objects that the simulation copy needs.
    for (Player* p : match->Players) p->OrderCards(true, true);
    Player* partner = match->Players[2];
    partner->RoundBid = 3;
    partner->RoundTricks = 2;
    partner->RunOutSuits = {4};
    // The plain copy keeps identity, links and round figures, but drops the hand, the known voids
    // and the state. Its links still point to the original neighbours.
    auto copy = partner->Clone();
    EXPECT_EQ(copy->PlayerId, partner->PlayerId);
    EXPECT_TRUE(copy->IsPartner);
    EXPECT_EQ(copy->team, partner->team);
    EXPECT_EQ(copy->Next, partner->Next);
    EXPECT_EQ(copy->RoundBid, 3);
    EXPECT_TRUE(copy->HandCards.empty());
    EXPECT_TRUE(copy->RunOutSuits.empty());
    EXPECT_EQ(copy->State, PlayerState::None);

    auto sim = partner->SimulatePlayClone();
    EXPECT_EQ(sim->HandCards, partner->HandCards);
    ASSERT_NE(sim->HandPokers, nullptr);
    EXPECT_EQ(sim->HandPokers->Count(), 13);
    // The simulation copy has card objects of its own, which name the copy as owner and not the
    // partner.
    EXPECT_EQ(sim->HandPokers->PokerAt(0)->Owner, sim.get());

    auto matchCopy = match->Clone();
    EXPECT_EQ(matchCopy->RemainingCards, match->RemainingCards);
    EXPECT_EQ(matchCopy->RemainingCardsGroupBySuit(), match->RemainingCardsGroupBySuit());
    EXPECT_TRUE(matchCopy->Players.empty());
    EXPECT_FALSE(matchCopy->SandbagEnabled && !match->SandbagEnabled);
    // Clone() is called through the match pointer and has to give the derived type back, not a
    // bare base match. The copy has the remaining cards but no seats.
    EXPECT_NE(dynamic_cast<TeamMatch*>(matchCopy.get()), nullptr);
}

TEST_F(SeatsTest, SeatToString) {
    Seat();
    Player* p = match->Players[1];
    p->HandCards = {1, 2, 3};
    p->State = PlayerState::WaitBid;
    EXPECT_EQ(p->ToString(), "Player 1 HandCard 3 State WaitBid");
}

}  // namespace
}  // namespace Spades::Data::Testing
