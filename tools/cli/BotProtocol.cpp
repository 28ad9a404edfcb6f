/*
 * Turns a seat's view into one line of JSON and back, and talks to an outside bot over a pair of
 * pipes. The asking side writes a request with ViewToLine, sends it through BotProcess::Ask and
 * reads the reply with AnswerFromLine; the answering side uses ViewFromLine. BotProcess moves
 * whole lines and never looks at the JSON in them. Start must succeed before Ask is called, and
 * the destructor closes the pipes and waits for the child. Failures are reported through an error
 * string next to an empty or false result.
 */
#include "BotProtocol.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace SpadesCli {

using nlohmann::json;
using Spades::Ai::Bit;
using Spades::Ai::CardMask;
using Spades::Ai::SeatView;

namespace {

// `m &= m - 1` clears the lowest set bit, so the loop runs once per card: 10100 becomes 10000,
// then 0. An empty mask gives an empty list, not null.
json Cards(CardMask m) {
    json a = json::array();
    for (; m != 0; m &= m - 1) a.push_back(Spades::Ai::Lowest(m));
    return a;
}

// Expects the name with its quotation marks already in it, unlike ReadArray, which adds them. On
// failure out may hold part of the list, so callers drop the whole view. A card listed twice in
// one list sets the same bit twice and counts once.
bool ReadCards(const json& j, CardMask& out, std::string& error, const char* name) {
    out = 0;
    if (!j.is_array()) {
        error = std::string(name) + " is not a list of cards";
        return false;
    }
    for (const auto& c : j) {
        if (!c.is_number_integer() || c.get<int>() < 0 || c.get<int>() > 51) {
            error = std::string(name) + " holds something that is not a card index 0..51";
            return false;
        }
        out |= Bit(c.get<int>());
    }
    return true;
}

// The key must be looked up with contains first, because indexing a const JSON object by a missing
// key is undefined. Conversion errors are caught here and not left to ViewFromLine, so that the
// message can name the field.
template <class T, size_t N>
bool ReadArray(const json& j, const char* name, std::array<T, N>& out, std::string& error) {
    if (!j.contains(name) || !j[name].is_array() || j[name].size() != N) {
        error = std::string("\"") + name + "\" must be a list of " + std::to_string(N);
        return false;
    }
    for (size_t i = 0; i < N; ++i) {
        try {
            out[i] = j[name][i].get<T>();
        } catch (const json::exception&) {
            error = std::string("\"") + name + "\" holds a value of the wrong kind";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ViewToLine(const SeatView& v) {
    json j;
    j["type"] = v.Bidding() ? "bid" : "play";
    j["seat"] = v.seat;
    j["hand"] = Cards(v.hand);
    // A bidding seat has no card to play, so the list is sent empty.
    j["legal"] = v.Bidding() ? json::array() : Cards(v.Legal());
    j["leader"] = v.leader;
    json trick = json::array();
    // trickCards is indexed by seat, while the protocol wants playing order. Starting at the
    // leader and wrapping with `& 3`, leader 2 gives the seats 2, 3, 0, 1. The first negative
    // entry is a seat that has not played yet and ends the trick.
    for (int k = 0; k < 4; ++k) {
        const int c = v.trickCards[static_cast<size_t>((v.leader + k) & 3)];
        if (c < 0) break;
        trick.push_back(c);
    }
    j["trick"] = trick;
    j["tricks_done"] = v.tricksDone;
    json played = json::array();
    json voids = json::array();
    for (int s = 0; s < 4; ++s) {
        played.push_back(Cards(v.playedBy[static_cast<size_t>(s)]));
        json vs = json::array();
        // Each set bit becomes a suit number: the bits 1010 are sent as [1, 3].
        for (int slot = 0; slot < 4; ++slot)
            if ((v.voids[static_cast<size_t>(s)] >> slot) & 1u) vs.push_back(slot);
        voids.push_back(vs);
    }
    j["played"] = played;
    j["bids"] = v.bids;
    j["blind_nil"] = v.blindNil;
    j["tricks"] = v.tricks;
    j["voids"] = voids;
    j["spades_broken"] = v.spadesBroken;
    j["scores"] = v.scores;
    j["bags"] = v.bags;
    j["match_point"] = v.matchPoint;
    j["sandbag"] = v.rules.sandbag;
    j["nil_value"] = v.rules.nilValue;
    // Without an indent argument, dump puts everything on one line and escapes newlines inside
    // strings, which a protocol of one line per message depends on.
    return j.dump();
}

// The type, seat, hand, bids, tricks, blind_nil, scores and bags are required; the other fields
// fall back to defaults when absent. The "legal" list is not read, so a sender cannot change
// through it what the view regards as playable.
std::optional<SeatView> ViewFromLine(const std::string& line, std::string& error) {
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "the line is not a JSON object";
        return std::nullopt;
    }
    SeatView v;
    // at() throws for a missing key and get() or value() for a wrong type; the one handler below
    // turns them all into an error message.
    try {
        const std::string type = j.at("type").get<std::string>();
        if (type != "bid" && type != "play") {
            error = "\"type\" must be \"bid\" or \"play\"";
            return std::nullopt;
        }
        v.seat = j.at("seat").get<int>();
        v.leader = j.value("leader", 0);
        v.tricksDone = j.value("tricks_done", 0);
        // These checks must come before seat and leader are used as array indexes further down. A
        // round has 13 tricks, so at most 12 can be complete while a decision is still open.
        if (v.seat < 0 || v.seat > 3 || v.leader < 0 || v.leader > 3 || v.tricksDone < 0 ||
            v.tricksDone > 12) {
            error = "\"seat\", \"leader\" or \"tricks_done\" is out of range";
            return std::nullopt;
        }
        if (!ReadCards(j.at("hand"), v.hand, error, "\"hand\"")) return std::nullopt;
        if (!ReadArray(j, "bids", v.bids, error) || !ReadArray(j, "tricks", v.tricks, error) ||
            !ReadArray(j, "blind_nil", v.blindNil, error) || !ReadArray(j, "scores", v.scores, error) ||
            !ReadArray(j, "bags", v.bags, error))
            return std::nullopt;
        for (int b : v.bids)
            if (b < -1 || b > 13) {
                error = "a bid is out of range -1..13";
                return std::nullopt;
            }
        // The type itself is not stored in the view; the seat's own bid carries it. A bid request
        // therefore resets that bid to -1, whatever was sent, and a play request is refused unless
        // the bid is 0 or more.
        if (type == "bid") v.bids[static_cast<size_t>(v.seat)] = -1;
        if (type == "play" && v.bids[static_cast<size_t>(v.seat)] < 0) {
            error = "a \"play\" request needs the seat's own bid";
            return std::nullopt;
        }
        if (j.contains("played")) {
            if (!j["played"].is_array() || j["played"].size() != 4) {
                error = "\"played\" must be a list of 4 lists of cards";
                return std::nullopt;
            }
            for (size_t s = 0; s < 4; ++s)
                if (!ReadCards(j["played"][s], v.playedBy[s], error, "\"played\"")) return std::nullopt;
        }
        if (j.contains("voids")) {
            if (!j["voids"].is_array() || j["voids"].size() != 4) {
                error = "\"voids\" must be a list of 4 lists of suits";
                return std::nullopt;
            }
            for (size_t s = 0; s < 4; ++s)
                for (const auto& slot : j["voids"][s]) {
                    if (!slot.is_number_integer() || slot.get<int>() < 0 || slot.get<int>() > 3) {
                        error = "\"voids\" holds something that is not a suit 0..3";
                        return std::nullopt;
                    }
                    // Reverses the list made by ViewToLine: [1, 3] sets 2 and 8, giving 10. A
                    // repeated suit changes nothing.
                    v.voids[s] = static_cast<uint8_t>(v.voids[s] | (1u << slot.get<int>()));
                }
        }
        if (j.contains("trick")) {
            const json& t = j["trick"];
            if (!t.is_array() || t.size() > 3) {
                error = "\"trick\" must be a list of at most 3 cards";
                return std::nullopt;
            }
            for (size_t k = 0; k < t.size(); ++k) {
                if (!t[k].is_number_integer() || t[k].get<int>() < 0 || t[k].get<int>() > 51) {
                    error = "\"trick\" holds something that is not a card index 0..51";
                    return std::nullopt;
                }
                // Goes back from playing order to seats: with leader 3, the first card belongs to
                // seat 3 and the second to seat 0.
                v.trickCards[static_cast<size_t>((v.leader + static_cast<int>(k)) & 3)] = t[k].get<int>();
            }
        }
        v.spadesBroken = j.value("spades_broken", false);
        v.matchPoint = j.value("match_point", 250);
        v.rules.sandbag = j.value("sandbag", true);
        // The default depends on the match point, which must be read first: 100 for a match to
        // 500, otherwise 50.
        v.rules.nilValue = j.value("nil_value", v.matchPoint == 500 ? 100 : 50);
    } catch (const json::exception& e) {
        error = std::string("a field is missing or of the wrong kind (") + e.what() + ")";
        return std::nullopt;
    }
    // The cards must not overlap: a card is in one hand or played once.
    CardMask seen = v.hand;
    // seen grows seat by seat, so each set is compared with the hand and with the sets of all
    // earlier seats. The trick stays out of the test, because the protocol lists its cards under
    // "played" as well.
    for (CardMask p : v.playedBy) {
        if ((seen & p) != 0) {
            error = "a card is both held and played, or played twice";
            return std::nullopt;
        }
        seen |= p;
    }
    if (v.hand == 0) {
        error = "\"hand\" is empty";
        return std::nullopt;
    }
    return v;
}

// The kind of request decides which field must be present, so a card sent in answer to a bid
// request is an error. The number is passed on as it stands; whether that bid or card is allowed
// is for the caller to decide.
std::optional<BotAnswer> AnswerFromLine(const std::string& line, bool bid, std::string& error) {
    json j = json::parse(line, nullptr, false);
    const char* field = bid ? "bid" : "card";
    if (j.is_discarded() || !j.is_object() || !j.contains(field) || !j[field].is_number_integer()) {
        // Quotes at most 200 bytes of the reply, so that a bot printing long output does not flood
        // the message.
        error = std::string("expected {\"") + field + "\": n}, got: " + line.substr(0, 200);
        return std::nullopt;
    }
    BotAnswer a;
    a.value = j[field].get<int>();
    // The reason is optional: one that is not a string is dropped and the answer still counts.
    if (j.contains("why") && j["why"].is_string()) a.why = j["why"].get<std::string>();
    return a;
}

// ---------------------------------------------------------------------------------------------------------

BotProcess::BotProcess(std::string command) : command_(std::move(command)) {}

// The pipes are closed first, since end of input is the bot's signal to finish. It then gets 50
// checks 10 ms apart, about half a second, before SIGTERM. Waiting for the child also collects its
// exit status, so it does not stay behind as a zombie. Without a started child pid_ is -1 and the
// wait is skipped.
BotProcess::~BotProcess() {
    if (toBot_ >= 0) ::close(toBot_);
    if (fromBot_ >= 0) ::close(fromBot_);
    if (pid_ > 0) {
        int status = 0;
        // Closing its stdin ends a well-behaved bot; one that lingers is stopped.
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
            ::usleep(10000);
        }
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, &status, 0);
    }
}

// The two pipes are named from the bot's side: in is its stdin, out its stdout. This process
// therefore keeps the write end of in and the read end of out. A true result means the shell was
// forked; a command that cannot run shows up only in Ask.
bool BotProcess::Start(std::string& error) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) {
        error = std::string("cannot make pipes: ") + std::strerror(errno);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("cannot start the bot: ") + std::strerror(errno);
        return false;
    }
    // The child must close its spare pipe ends as well: if it kept in[1], its own copy would hold
    // its stdin open and it would never see the end of input. execl returns only on failure, and
    // _exit then leaves without running the exit handlers or flushing the output buffers copied
    // from the parent.
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    pid_ = pid;
    toBot_ = in[1];
    fromBot_ = out[0];
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

// The line must hold no newline of its own, or the bot would take it for two requests. The call
// blocks until a full line has come back or the pipe ends.
bool BotProcess::Ask(const std::string& line, std::string& answer, std::string& error) {
    std::string message = line + "\n";
    size_t sent = 0;
    // A pipe may take only part of the message at once, so the loop continues from the first
    // unsent byte.
    while (sent < message.size()) {
        const ssize_t n = ::write(toBot_, message.data() + sent, message.size() - sent);
        // Start ignores SIGPIPE, so writing to a bot that has gone returns an error here instead
        // of ending this process.
        if (n <= 0) {
            error = "the bot \"" + command_ + "\" stopped reading";
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    while (true) {
        // The buffer is searched before reading, because one read may bring more than one line.
        // What follows the newline stays in buffer_ for the next call.
        const size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            answer = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            if (!answer.empty() && answer.back() == '\r') answer.pop_back();
            return true;
        }
        char chunk[4096];
        const ssize_t n = ::read(fromBot_, chunk, sizeof chunk);
        // Zero means the bot closed its output. Text received without a final newline does not
        // count as an answer.
        if (n <= 0) {
            error = "the bot \"" + command_ + "\" ended without answering";
            return false;
        }
        // The chunk size does not limit an answer: a line of 10000 bytes is gathered over several
        // reads until its newline arrives.
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace SpadesCli
