/*
 * Builds and runs the testers' panel: a handle that opens it, a log page with the newest message
 * first, a tools page whose buttons call DebugTools, and a frame-rate counter. Attaching the panel
 * starts the log capture and builds the nodes once; after that a frame callback refreshes them
 * while the content is shown. Refresh and action code finds nodes by handle or by slash path, so
 * it depends on the names given while building. The log page works on shown_, a filtered copy of
 * the records that the row buttons index.
 */
#include "app/debug/DebugMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <fmt/format.h>

#include "app/debug/DebugTools.h"
#include "content/remote/MySystemHelper.h"
#include "platform/Device.h"

namespace Spades::Debug {

namespace {

using Engine::Color;
using Engine::Node;

constexpr float kMargin = 20;
constexpr float kTop = 110;  // below the handle
constexpr float kRow = 96;   // height of a control row
constexpr float kGap = 14;
constexpr float kFont = 34;
constexpr float kPageWidth = 1040;
constexpr float kHandleWidth = 170;
constexpr float kHandleHeight = 70;
constexpr float kHandleOffset = 250;  // from the middle of the screen to the handle's and counter's middles

constexpr Color kPanel = Color::Hex(0x101418ff);
constexpr Color kButton = Color::Hex(0x34495eff);
constexpr Color kChosen = Color::Hex(0x2e86c1ff);
constexpr Color kField = Color::Hex(0xfdfefeff);
constexpr Color kSection = Color::Hex(0xf5b041ff);

// Errors and exceptions share one colour; a plain log, or a value without a case, is white.
Color ColorOf(LogType type) {
    switch (type) {
        case LogType::Error:
        case LogType::Exception:
            return Color::Hex(0xff5c5cff);
        case LogType::Assert:
            return Color::Hex(0xff9f43ff);
        case LogType::Warning:
            return Color::Hex(0xf7dc6fff);
        case LogType::Log:
            break;
    }
    return Color::White();
}

const char* TypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Exception:
            return "Exception";
        case LogType::Log:
            break;
    }
    return "Log";
}

// A node placed by its top-left corner inside its parent's top-left corner (y grows downwards).
Node& Place(Node& parent, const std::string& name, float x, float y, float w, float h) {
    Node& n = parent.CreateChild(name);
    n.anchorMin = n.anchorMax = {0, 1};
    n.pivot = {0, 1};
    // Anchor and pivot are both the top-left corner, and the engine's y grows upwards, so the sign
    // is turned: y = 20 puts the node 20 below its parent's top.
    n.position = {x, -y};
    n.size = {w, h};
    return n;
}

Node& Label(Node& parent, const std::string& name, const std::string& text, float x, float y, float w,
            float h, float size = kFont, Color color = Color::White(),
            Engine::HAlign align = Engine::HAlign::Left) {
    Node& n = Place(parent, name, x, y, w, h);
    Engine::TextPart& t = n.Text();
    t.text = text;
    t.size = size;
    t.color = color;
    t.align = align;
    return n;
}

// The default height is 96 - 14 = 82, so buttons on rows kRow apart keep a gap of 14 between them.
Node& Button(Node& parent, const std::string& name, const std::string& label, float x, float y, float w,
             std::function<void()> action, float h = kRow - kGap) {
    Node& n = Place(parent, name, x, y, w, h);
    n.Image().color = kButton;
    n.Text().text = label;
    n.Text().size = kFont;
    n.Button().onClick = std::move(action);
    return n;
}

// A node at a slash path below `root`, made where missing ("Tools/Internet" makes "Tools" first).
Node& Group(Node& root, const std::string& path) {
    Node* at = &root;
    std::size_t start = 0;
    while (start <= path.size()) {
        // The last part has no slash after it, and min turns npos into the path's length. For
        // "Tools/Internet" end is 5 and then 14; start becomes 15, which is past the length, and
        // the loop stops.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        Node* next = at->Find(name);
        if (!next) {
            next = &at->CreateChild(name);
            // Stretched over its parent, so controls inside a group use the page's own
            // coordinates. BuildToolsPage relies on this when it carries one y through all its
            // groups.
            next->Stretch();
        }
        at = next;
        start = end + 1;
    }
    return *at;
}

std::string NumberText(double v, bool whole) {
    if (whole) return std::to_string(static_cast<long long>(std::llround(v)));
    // The format always writes a decimal point, so cutting zeros cannot eat into the whole part:
    // 100 goes from "100.000" to "100." and then to "100", while 1.5 ends as "1.5".
    std::string s = fmt::format("{:.3f}", v);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// The number a text holds as a whole (surrounding blanks allowed); absent for anything else.
std::optional<double> ParseNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // Nothing consumed means there is no number at all; isfinite also refuses "inf", "nan" and
    // overflow such as "1e999". Leading blanks were skipped by strtod itself.
    if (end == begin || !std::isfinite(v)) return std::nullopt;
    while (*end == ' ' || *end == '\n' || *end == '\r' || *end == '\t') ++end;
    // Whatever follows the blanks spoils the text: "12 " gives 12, but "12 cards" gives nothing.
    if (*end != '\0') return std::nullopt;
    return v;
}

std::string OneLine(const std::string& text) {
    // A text without a line break gives npos, which min replaces by the limit of 90.
    std::string s = text.substr(0, std::min<std::size_t>(text.find('\n'), 90));
    return s;
}

}  // namespace

// ---- frame-rate counter ---------------------------------------------------------------------------------

FrameRateCounter::~FrameRateCounter() {
    // The callback captured this object, so it must not outlive it. An id of 0 counts as no
    // callback.
    if (app_ && callback_) app_->RemoveFrameCallback(callback_);
}

void FrameRateCounter::OnAttached() {
    app_ = Engine::App::Current();
    if (app_) callback_ = app_->AddFrameCallback([this](const Engine::FrameTime& t) { Tick(t); });
    // Stays until the first span is complete, or for good when no app is running and so no
    // callback was added.
    GetNode().Text().text = "FPS: -";
}

void FrameRateCounter::SetShown(bool shown) {
    GetNode().SetActive(shown);
}

bool FrameRateCounter::Shown() const {
    return GetNode().Active();
}

void FrameRateCounter::Tick(const Engine::FrameTime& t) {
    // A negative start means that no span has begun, so the first frame opens one.
    if (spanStart_ < 0) spanStart_ = t.unscaledTime;
    ++frames_;
    // Measured in unscaled time, so a time scale set on the tools page does not distort the rate.
    const double elapsed = t.unscaledTime - spanStart_;
    if (elapsed >= kSpan) {
        // Divides by the time that really passed, as a span ends on the first frame at or after
        // kSpan and not exactly on it. For example, 31 frames in 0.52 s are 59.6 and show as 60.
        rate_ = static_cast<int>(std::lround(frames_ / elapsed));
        GetNode().Text().text = "FPS: " + std::to_string(rate_);
        spanStart_ = t.unscaledTime;
        frames_ = 0;
    }
    // The counter is read while the game idles too: the next span ends with a frame.
    if (app_ && Shown()) app_->WakeAt(spanStart_ + kSpan);
}

// ---- the panel ------------------------------------------------------------------------------------------

DebugMenu* DebugMenu::instance_ = nullptr;

DebugMenu* DebugMenu::Create(Engine::App& engine) {
    // One panel at a time: a second call gives null, not the panel that already exists.
    if (instance_) return nullptr;
    Node& n = engine.Root().CreateChild("DebugMenu");
    n.Stretch();
    n.Canvas().sortingOrder = kSortingOrder;
    return &n.AddComponent<DebugMenu>();
}

DebugMenu::~DebugMenu() {
    if (app_ && callback_) app_->RemoveFrameCallback(callback_);
    // Cleared only while it points here, so destroying one panel cannot unregister another.
    if (instance_ == this) instance_ = nullptr;
}

void DebugMenu::OnAttached() {
    instance_ = this;
    app_ = Engine::App::Current();
    // Started before Build, so messages logged while the nodes are made are recorded too. Hiding
    // the panel does not stop the capture.
    DebugLog::Shared().Capture();
    Build();
    // Build leaves the content active on the log page; this call is what makes the panel start
    // closed.
    Hide();
    if (app_)
        callback_ = app_->AddFrameCallback([this](const Engine::FrameTime&) {
            // A table opened after FaceUp was switched on shows its hands face up too.
            DebugTools::ApplyFaceUp();
            // Returns at once while the content is hidden, whereas the face-up setting above is
            // applied on each frame regardless.
            Refresh();
        });
}

Node* DebugMenu::Find(const std::string& path) const {
    return GetNode().Find(path);
}

FrameRateCounter* DebugMenu::Counter() const {
    // The handle gives null once the node is gone, so callers have to test the result.
    Node* n = counter_.Get();
    return n ? n->GetComponent<FrameRateCounter>() : nullptr;
}

void DebugMenu::Build() {
    Node& root = GetNode();
    // The handle and the counter sit at the top middle, clear of the screens' corner buttons (the table's
    // menu and new-game buttons, the menu's close button), each on a dark plate to read over any picture.
    Node& handle = Button(
        root, "Handle", "DEBUG", 0, kMargin, kHandleWidth, [this] { Toggle(); }, kHandleHeight);
    // Button placed the node from the top-left corner, so anchor, pivot and position are all
    // replaced to hang it from the top middle.
    handle.anchorMin = handle.anchorMax = handle.pivot = {0.5f, 1};
    handle.position = {-kHandleOffset, -kMargin};
    handle.Image().color = kButton.WithAlpha(0.85f);

    Node& fps = root.CreateChild("FrameRate");
    fps.anchorMin = fps.anchorMax = fps.pivot = {0.5f, 1};
    fps.position = {kHandleOffset, -kMargin};
    fps.size = {kHandleWidth + 20, kHandleHeight};
    fps.Image().color = kPanel.WithAlpha(0.75f);
    fps.Text().size = 34;
    fps.Text().color = Color::Hex(0x58d68dff);
    fps.AddComponent<FrameRateCounter>();
    counter_ = fps.Handle();

    Node& content = root.CreateChild("Content");
    content.Stretch();
    // On a stretched node the size is relative to the parent: 40 narrower and 130 lower. Moving it
    // down by (110 - 20) / 2 = 45 then leaves 110 free above, for the handle, and 20 below.
    content.size = {-2 * kMargin, -(kTop + kMargin)};
    content.position = {0, -(kTop - kMargin) / 2};
    content.Image().color = kPanel;
    content.blocksInput = true;
    content_ = content.Handle();

    Button(content, "LogTab", "日志", kMargin, kMargin, 200, [this] { ShowLogPage(); });
    Button(content, "ToolsTab", "工具", kMargin + 220, kMargin, 200, [this] { ShowToolsPage(); });
    Button(content, "Close", "X", kPageWidth - 100, kMargin, 90, [this] { Hide(); });

    Node& logPage = Place(content, "Log", 0, kMargin + kRow, kPageWidth, 2100);
    Node& toolsPage = Place(content, "ToolsPage", 0, kMargin + kRow, kPageWidth, 2100);
    logPage_ = logPage.Handle();
    toolsPage_ = toolsPage.Handle();
    BuildLogPage(logPage);
    BuildToolsPage(toolsPage);
    // Must follow both page builders and the handles, because it switches the pages through those
    // handles and fills the rows, labels and level buttons by name.
    ShowLogPage();
}

void DebugMenu::BuildLogPage(Node& page) {
    // Three buttons of 320 and two gaps of 14 take 988 of the 1000 between the margins.
    const float w = 320;
    const char* levels[] = {"全部", "黄色警告", "红色警告"};
    // The button's index is also its level (0 all, 1 warnings, 2 errors), and RefreshLog finds the
    // buttons again as "Level0" to "Level2" to mark the chosen one.
    for (int i = 0; i < 3; ++i)
        Button(page, "Level" + std::to_string(i), levels[i], kMargin + i * (w + kGap), 0, w,
               [this, i] { SetLevel(i); });
    const float fw = 240;
    // The filter is a plain substring of the message, so a bracketed tag selects the messages that
    // carry it anywhere in their text.
    Button(page, "FilterFirebase", "Firebase信息", kMargin, kRow, fw,
           [this] { SetTextFilter("[FirebaseAnalytics]"); });
    Button(page, "FilterMoreGames", "更多游戏信息", kMargin + (fw + kGap), kRow, fw,
           [this] { SetTextFilter("[更多游戏]"); });
    Button(page, "FilterClipboard", "剪切板筛选", kMargin + 2 * (fw + kGap), kRow, fw,
           [this] { SetTextFilter(Platform::GetClipboardText()); });
    Button(page, "FilterClear", "清除筛选", kMargin + 3 * (fw + kGap), kRow, fw,
           [this] { SetTextFilter(""); });
    Label(page, "FilterLabel", "", kMargin, 2 * kRow, kPageWidth - 2 * kMargin, 60, 30, kSection);

    const float listTop = 2 * kRow + 70;
    const float rowH = 100;
    // The rows are made once and reused: RefreshLog fills them with the current page and hides
    // those left over.
    for (int i = 0; i < kRowsPerPage; ++i) {
        Node& row = Place(page, "Row" + std::to_string(i), kMargin, listTop + i * rowH,
                          kPageWidth - 2 * kMargin, rowH - 8);
        row.Image().color = Color::Hex(0x1c2833ff);
        row.Text().size = 28;
        row.Text().align = Engine::HAlign::Left;
        row.Text().wrap = true;
        // Wrapped text can need more height than the row has; clipping keeps it out of the row
        // below.
        row.clip = true;
        // The index is worked out when the row is pressed, so the handler stays right after
        // paging: with page_ at 1, row 3 opens record kRowsPerPage + 3.
        row.Button().onClick = [this, i] { OpenDetail(page_ * kRowsPerPage + static_cast<std::size_t>(i)); };
    }
    const float pagerTop = listTop + kRowsPerPage * rowH + 10;
    Button(page, "Newer", "上一页", kMargin, pagerTop, 240, [this] {
        // page_ is unsigned, so lowering it from 0 would wrap round to a huge page number.
        if (page_ > 0) --page_;
        RefreshLog(true);
    });
    Button(page, "Older", "下一页", kMargin + 260, pagerTop, 240, [this] {
        // Moves on only when a record lies beyond this page. If a page held 10 rows, 20 records
        // would end at page_ 1, since 2 * 10 < 20 is false.
        if ((page_ + 1) * kRowsPerPage < shown_.size()) ++page_;
        RefreshLog(true);
    });
    // Needs no refresh of its own: Clear raises the log's version, and the next frame's Refresh
    // sees that and redraws.
    Button(page, "ClearLog", "清空", kMargin + 520, pagerTop, 200, [] { DebugLog::Shared().Clear(); });
    Label(page, "PageLabel", "", kMargin + 740, pagerTop, 280, kRow - kGap, 30);

    // Added after the rows and the pager and high enough to cover them, so an open message lies on
    // top and blocks input to them. It stays hidden until OpenDetail has filled it.
    Node& detail = Place(page, "Detail", 0, 0, kPageWidth, pagerTop + kRow);
    detail.Image().color = Color::Hex(0x0b0e11ff);
    detail.blocksInput = true;
    Label(detail, "Time", "", kMargin, 0, kPageWidth - 2 * kMargin, 60, 30, kSection);
    Node& text = Label(detail, "Text", "", kMargin, 70, kPageWidth - 2 * kMargin, 700, 32);
    text.Text().valign = Engine::VAlign::Top;
    text.clip = true;
    Node& stack =
        Label(detail, "Stack", "", kMargin, 790, kPageWidth - 2 * kMargin, 800, 26, Color::Hex(0xb3b6b7ff));
    stack.Text().valign = Engine::VAlign::Top;
    stack.clip = true;
    Button(detail, "Copy", "复制", kMargin, 1620, 240, [this] {
        Platform::SetClipboardText(DetailText());
        SetStatus("已复制");
    });
    Button(detail, "Back", "返回", kMargin + 260, 1620, 240, [this] {
        if (Node* d = detail_.Get()) d->SetActive(false);
    });
    detail.SetActive(false);
    detail_ = detail.Handle();
}

// Lays out a minus button at x, the field at x + 90 and a plus button at x + 300, 380 wide in all.
// The value is held only as the field's text, which the step buttons and InputValue parse back.
// The parent should be a group of its own, since the three names are the same for each input.
Node& DebugMenu::AddInput(Node& parent, float x, float y, double initial, double step, bool whole) {
    Node& field = Place(parent, "Input", x + 90, y, 200, kRow - kGap);
    field.Image().color = kField;
    field.Text().color = Color::Black();
    field.Text().size = kFont;
    Node* fieldPtr = &field;
    // The handlers keep a handle and not the node's address, so a press after the node is gone
    // finds null and does nothing.
    const Engine::NodeHandle handle = field.Handle();
    field.Button().onClick = [this, handle, whole] {
        // The field takes a number from the clipboard (the desktop and phones paste this way).
        Node* f = handle.Get();
        const auto v = ParseNumber(Platform::GetClipboardText());
        if (!f) return;
        if (v) {
            SetInputValue(*f, *v, whole);
        } else {
            SetStatus("剪切板里没有数字");
        }
    };
    auto stepBy = [this, handle, whole](double delta) {
        // Text that is no number counts as 0, so in a field left empty by AddTime a plus with step
        // 1 gives 1.
        if (Node* f = handle.Get()) SetInputValue(*f, ParseNumber(f->text->text).value_or(0) + delta, whole);
    };
    Button(parent, "Minus", "-", x, y, 80, [stepBy, step] { stepBy(-step); });
    Button(parent, "Plus", "+", x + 300, y, 80, [stepBy, step] { stepBy(step); });
    SetInputValue(*fieldPtr, initial, whole);
    inputs_.push_back(NumberInput{fieldPtr->Path(), step, whole, handle});
    return field;
}

void DebugMenu::SetInputValue(Node& input, double value, bool whole) {
    input.Text().text = NumberText(value, whole);
}

double DebugMenu::InputValue(const std::string& path) const {
    Node* n = Find(path);
    // A missing node, a node without text and an unreadable number all give 0, so a caller that
    // must tell them apart has to parse the text itself.
    return n && n->text ? ParseNumber(n->text->text).value_or(0) : 0;
}

void DebugMenu::BuildToolsPage(Node& page) {
    const float x0 = kMargin;
    // Three columns and two gaps: (1040 - 40 - 28) / 3 = 324, so the columns start at 20, 358 and
    // 696.
    const float third = (kPageWidth - 2 * kMargin - 2 * kGap) / 3;
    float y = 0;
    // Captures y by reference and moves it below the title, so controls added after a section call
    // start under it. The code that adds a row moves y on by kRow in the same way.
    auto section = [&](const std::string& title) {
        Label(page, "Section" + title, title, x0, y, kPageWidth, 50, 30, kSection);
        y += 56;
    };
    auto at = [&](int col) { return x0 + col * (third + kGap); };

    Label(Group(page, "Build"), "Text", DebugTools::BuildText(), x0, y, kPageWidth - 2 * kMargin, 90, 30);
    y += 100;

    section("Time");
    {
        Node& g = Group(page, "TimeScale");
        AddInput(g, x0, y, 1, 0.5, false);
        Button(g, "Button", "TimeScale", at(2) - 20, y, third + 20, [this] {
            // The path runs from the panel's node through the names given here. Renaming a part of
            // it would make InputValue return 0.
            DebugTools::SetTimeScale(InputValue("Content/ToolsPage/TimeScale/Input"));
            AfterAction(true);
        });
        y += kRow;
        Button(page, "ResetTime", "ResetTime", x0, y, third, [] { DebugTools::ResetTime(); });
        Label(page, "Offset", "", at(1), y, 2 * third, kRow - kGap, 30);
        y += kRow;
        Node& add = Group(page, "AddTime");
        AddInput(add, x0, y, 1, 1, true);
        // The index is cast to DebugTools::TimeUnit below, so this order must follow that enum.
        const char* units[] = {"Day", "Hour", "Minute"};
        // 400 is set aside on the left for the number field with its step buttons, which take 380;
        // the three units share the rest.
        const float uw = (kPageWidth - 2 * kMargin - 400 - 2 * kGap) / 3;
        for (int i = 0; i < 3; ++i)
            Button(add, units[i], units[i], x0 + 400 + i * (uw + kGap), y, uw, [this, i] {
                Node* input = Find("Content/ToolsPage/AddTime/Input");
                const auto v = input ? ParseNumber(input->text->text) : std::nullopt;
                // Parsed here and not through InputValue, so an empty field is refused and not
                // taken as 0. A fraction differs from its floor, so 1.5 is refused while 3 and -2
                // pass.
                if (!v || std::floor(*v) != *v) {
                    SetStatus("请输入整数");
                    return;
                }
                DebugTools::AddTime(static_cast<int>(*v), static_cast<DebugTools::TimeUnit>(i));
                // Emptied after use, so a second press without a new number is refused and does
                // not add the same time again.
                input->Text().text = "";
            });
        y += kRow;
    }

    section("Tools");
    {
        Button(page, "ClearData", "ClearData", at(0), y, third, [this] {
            // The panel's copy of the deal text goes with the data, so the next ReadBoard press
            // reads the clipboard and does not clear.
            roundData.clear();
            DebugTools::ClearData();
            AfterAction(true);
        });
        Node& tools = Group(page, "Tools");
        Button(tools, "RestartGame", "RestartGame", at(1), y, third, [this] {
            DebugTools::RestartGame();
            AfterAction(true);
        });
        // Nested in the "Tools" group, which gives the path "Tools/Internet/Toggle" that
        // RefreshLabels writes to.
        Node& internet = Group(tools, "Internet");
        Button(internet, "Toggle", "网络：开", at(2), y, third, [this] {
            DebugTools::SetInternetCut(!DebugTools::InternetCut());
            RefreshLabels();
        });
        y += kRow;
    }

    section("Table");
    {
        Node& g = Group(page, "Table");
        Button(g, "HintBid", "HintBid", at(0), y, third, [this] {
            std::string why;
            const std::string text = DebugTools::HintBid(&why);
            // An empty bid text means refusal, and the reason in why is shown in its place.
            SetStatus(text.empty() ? why : text);
        });
        Button(g, "FaceUp", "FaceUp: off", at(1), y, third, [this] {
            DebugTools::SetFaceUp(!DebugTools::FaceUp());
            RefreshLabels();
            AfterAction(true);
        });
        Button(g, "DebugWin", "DebugWin", at(2), y, third, [this] {
            std::string why;
            // Success closes the panel to show the table; a refusal leaves it open so that the
            // reason can be read. The status text stays in its label and is still there when the
            // panel is opened again.
            if (DebugTools::DebugWin(&why)) {
                SetStatus("DebugWin: the match is won");
                AfterAction(true);
            } else {
                SetStatus(why);
            }
        });
        y += kRow;
        Button(g, "CardRegisterTutorial", "CardRegisterTutorial", at(0), y, 2 * third + kGap, [this] {
            std::string why;
            if (DebugTools::CardRegisterTutorial(&why)) {
                SetStatus("CardRegisterTutorial: the tip shows");
                AfterAction(true);
            } else {
                SetStatus(why);
            }
        });
        y += kRow;
    }

    section("Render");
    {
        Node& g = Group(page, "Render");
        Button(g, "ForceGc", "ForceGc", at(0), y, third, [this] { SetStatus(DebugTools::ForceGc()); });
        // Made without a label, which RefreshLabels supplies at the end of this method and after
        // each press.
        Button(g, "QualityLevel", "", at(1), y, third, [this] {
            DebugTools::NextQualityLevel();
            RefreshLabels();
        });
        y += kRow;
    }

    section("GameProgress");
    {
        Node& g = Group(page, "GameProgress");
        Button(g, "ReadBoard", "从剪切板读取牌局", at(0), y, third, [this] { ReadBoard(); });
        Button(g, "CopyGameDataToClipboard", "CopyGameData", at(1), y, third, [this] {
            DebugTools::CopyDocumentToClipboard();
            SetStatus("存档已复制到剪切板");
        });
        Button(g, "SetGameDataFromClipboard", "SetGameData", at(2), y, third, [this] {
            std::string error;
            if (DebugTools::SetDocumentFromClipboard(&error)) {
                AfterAction(true);
            } else {
                SetStatus(error);
            }
        });
        y += kRow;
    }

    section("OpenScenes");
    {
        Node& g = Group(page, "OpenScenes");
        Button(g, "SpadeBreak", "SpadeBreak", at(0), y, third, [this] {
            DebugTools::ShowSpadeBroken();
            AfterAction(true);
        });
        Button(g, "FPS", "隐藏帧率", at(1), y, third, [this] {
            if (FrameRateCounter* c = Counter()) c->SetShown(!c->Shown());
            RefreshLabels();
        });
        Button(g, "OpenRate", "OpenRate", at(2), y, third, [this] {
            DebugTools::OpenRate();
            AfterAction(true);
        });
        y += kRow;
        Button(g, "OpenMsg", "OpenMsg", at(0), y, third, [this] {
            DebugTools::ToggleMessage();
            AfterAction(true);
        });
        Button(g, "ShowGDPR", "ShowGDPR", at(1), y, third, [this] {
            DebugTools::ShowConsentForm();
            AfterAction(true);
        });
        Button(g, "OpenAdInspector", "OpenAdInspector", at(2), y, third, [this] {
            DebugTools::OpenAdInspector();
            AfterAction(true);
        });
        y += kRow;
    }

    section("Interstitial");
    {
        Node& g = Group(page, "Interstitial");
        Label(g, "Read", "", at(0), y, 2 * third, kRow - kGap, 30);
        Label(g, "count", "", at(2), y, third, kRow - kGap, 30);
        y += kRow;
    }

    section("Assets");
    {
        // Two buttons of 1.5 * 324 = 486 with one gap take 986, the same width as three columns
        // allow.
        Button(page, "PrintLoadedAssetBundle", "PrintLoadedAssetBundle", at(0), y, 1.5f * third, [this] {
            const auto names = DebugTools::PrintLoadedAssetBundles();
            SetStatus(std::to_string(names.size()) + " assets logged");
        });
        Button(page, "ClearRemoteAssetsHash", "ClearRemoteAssetsHash", at(0) + 1.5f * third + kGap, y,
               1.5f * third, [this] {
                   SetStatus(DebugTools::ClearRemoteAssetsHash() ? "hash record cleared" : "no game runs");
               });
        y += kRow;
    }
    // What the last control did or why it refused, wrapped over up to four lines.
    Node& status =
        Label(page, "Status", "", x0, y + 10, kPageWidth - 2 * kMargin, 160, 30, Color::Hex(0x85c1e9ff));
    status.Text().wrap = true;
    status.Text().valign = Engine::VAlign::Top;
    status.clip = true;
    // Comes last because RefreshLabels skips a path it cannot find, so a label made after it would
    // keep its first text until a later refresh.
    RefreshLabels();
}

// ---- behaviour ------------------------------------------------------------------------------------------

void DebugMenu::Toggle() {
    Node* c = content_.Get();
    if (!c) return;
    c->SetActive(!c->Active());
    if (c->Active()) {
        // Refresh does nothing while the content is hidden, so the list may be out of date; it is
        // rebuilt at once, whatever version was seen last.
        RefreshLog(true);
        RefreshLabels();
    }
}

// Turns off the content alone: the handle, the counter, the frame callback and the log capture go
// on.
void DebugMenu::Hide() {
    if (Node* c = content_.Get()) c->SetActive(false);
}

bool DebugMenu::ContentShown() const {
    Node* c = content_.Get();
    return c && c->Active();
}

void DebugMenu::ShowLogPage() {
    if (Node* p = logPage_.Get()) p->SetActive(true);
    if (Node* p = toolsPage_.Get()) p->SetActive(false);
    RefreshLog(true);
}

void DebugMenu::ShowToolsPage() {
    if (Node* p = logPage_.Get()) p->SetActive(false);
    if (Node* p = toolsPage_.Get()) p->SetActive(true);
    RefreshLabels();
}

void DebugMenu::SetInterstitialInfo_ReadConfig(bool success) {
    readConfig_ = success;
    RefreshLabels();
}

void DebugMenu::SetInterstitialInfo_ShowCount(int count) {
    shownCount_ = count;
    RefreshLabels();
}

void DebugMenu::SetLevel(int level) {
    // Kept within 0 to 2, so that one of the three level buttons can be marked: 5 acts as 2.
    level_ = std::clamp(level, DebugLog::kLevelAll, DebugLog::kLevelErrors);
    // A page number refers to the old result, so a changed filter starts again at the newest
    // records.
    page_ = 0;
    RefreshLog(true);
}

void DebugMenu::SetTextFilter(std::string text) {
    textFilter_ = std::move(text);
    page_ = 0;
    RefreshLog(true);
}

void DebugMenu::OpenDetail(std::size_t index) {
    // The row handler computes its index from page_ without a check, so one outside the list is
    // refused here.
    if (index >= shown_.size()) return;
    detailIndex_ = index;
    Node* d = detail_.Get();
    if (!d) return;
    const DebugInfo& r = shown_[index];
    // These children are made in BuildLogPage and used here without a null check, so their names
    // must be the same in both places.
    d->Find("Time")->Text().text = r.now + "  " + TypeName(r.type);
    d->Find("Text")->Text().text = r.condition;
    d->Find("Text")->Text().color = ColorOf(r.type);
    d->Find("Stack")->Text().text = r.stackTrace;
    d->SetActive(true);
}

std::string DebugMenu::DetailText() const {
    if (detailIndex_ >= shown_.size()) return "";
    const DebugInfo& r = shown_[detailIndex_];
    // The line break is added together with the stack trace, so a record without one does not end
    // in an empty line.
    return r.now + " " + TypeName(r.type) + "\n" + r.condition +
           (r.stackTrace.empty() ? "" : "\n" + r.stackTrace);
}

// Works as a switch on roundData: when it is empty a press takes the clipboard's text, otherwise a
// press clears it. DebugTools receives the result either way, an empty text when clearing, and the
// button's label then names the next press.
void DebugMenu::ReadBoard() {
    if (roundData.empty()) {
        std::string text = Platform::GetClipboardText();
        if (text.empty()) {
            // Returns before SetDealText, so an empty clipboard leaves the deal text as it was.
            SetStatus("剪切板是空的");
            return;
        }
        roundData = std::move(text);
    } else {
        roundData.clear();
    }
    DebugTools::SetDealText(roundData);
    RefreshLabels();
}

void DebugMenu::AfterAction(bool hide) {
    // Closing the panel uncovers the screen that the action opened or changed.
    if (hide) Hide();
}

void DebugMenu::SetStatus(const std::string& text) {
    if (Node* n = Find("Content/ToolsPage/Status")) n->Text().text = text;
    // The status label lies on the tools page, so while the log page is active the message also
    // takes over its filter line, until the next redraw of the list writes the filter back.
    // Finding the label first proves that its parent "Content/Log" exists, which the last test
    // relies on.
    if (Node* n = Find("Content/Log/FilterLabel"); n && !text.empty() && Find("Content/Log")->Active())
        n->Text().text = text;
}

void DebugMenu::Refresh() {
    if (!ContentShown()) return;
    RefreshLog(false);
    RefreshLabels();
}

void DebugMenu::RefreshLog(bool force) {
    // Read before the records are copied. A message arriving in between is then in the copy while
    // the version seen is older, which costs one extra redraw; in the other order that message
    // could go unshown.
    const std::uint64_t version = DebugLog::Shared().Version();
    if (!force && version == seenVersion_) return;
    seenVersion_ = version;
    shown_ = DebugLog::Shared().Filtered(level_, textFilter_);
    // The log keeps the oldest first. Reversed, index 0 is the newest, which is why the "Newer"
    // button lowers page_.
    std::reverse(shown_.begin(), shown_.end());
    // Rounds up, so one record more than a full page needs a second page. At least one page is
    // counted even for an empty list, which keeps pages - 1 from wrapping below zero.
    const std::size_t pages = std::max<std::size_t>(1, (shown_.size() + kRowsPerPage - 1) / kRowsPerPage);
    // The list may have become shorter since the last redraw: with 3 pages left, a page_ of 6
    // becomes 2.
    page_ = std::min(page_, pages - 1);
    Node* page = logPage_.Get();
    if (!page) return;
    for (int i = 0; i < 3; ++i)
        page->Find("Level" + std::to_string(i))->Image().color = i == level_ ? kChosen : kButton;
    page->Find("FilterLabel")->Text().text = "筛选：" +
                                             (textFilter_.empty() ? std::string("-") : textFilter_) + "   " +
                                             std::to_string(shown_.size()) + " 条";
    for (int i = 0; i < kRowsPerPage; ++i) {
        Node* row = page->Find("Row" + std::to_string(i));
        const std::size_t index = page_ * kRowsPerPage + static_cast<std::size_t>(i);
        // Rows past the last record are hidden and then skipped, as shown_ has no entry to read
        // for them.
        row->SetActive(index < shown_.size());
        if (index >= shown_.size()) continue;
        const DebugInfo& r = shown_[index];
        // The row shows just the time of day: "YYYY-MM-DD HH:MM:SS" has 19 characters, and 19 - 8
        // = 11 is where the hours begin. A text of eight characters or fewer is taken whole, as
        // the unsigned subtraction must not go below zero.
        row->Text().text =
            r.now.substr(r.now.size() > 8 ? r.now.size() - 8 : 0) + "  " + OneLine(r.condition);
        row->Text().color = ColorOf(r.type);
    }
    page->Find("PageLabel")->Text().text = std::to_string(page_ + 1) + " / " + std::to_string(pages);
}

void DebugMenu::RefreshLabels() {
    // Runs on each frame while the panel is open, so a text is written only when it differs. A
    // path that does not exist is passed over.
    auto set = [this](const std::string& path, const std::string& text) {
        if (Node* n = Find("Content/ToolsPage/" + path); n && n->Text().text != text) n->Text().text = text;
    };
    set("Tools/Internet/Toggle", DebugTools::InternetCut() ? "网络：关" : "网络：开");
    set("Table/FaceUp", DebugTools::FaceUp() ? "FaceUp: on" : "FaceUp: off");
    set("Render/QualityLevel", "Quality: " + std::to_string(DebugTools::QualityLevel()) + " fps");
    set("GameProgress/ReadBoard", roundData.empty() ? "从剪切板读取牌局" : "清理牌局");
    // The label names what the next press does: hide while the counter shows, otherwise show, also
    // when there is no counter.
    const FrameRateCounter* c = Counter();
    set("OpenScenes/FPS", c && c->Shown() ? "隐藏帧率" : "显示帧率");
    // Either source is enough: the result handed to SetInterstitialInfo_ReadConfig, or what
    // DebugTools reports itself.
    const bool read = readConfig_ || DebugTools::InterstitialConfigRead();
    set("Interstitial/Read", read ? "读取插页配置成功" : "Read");
    // The larger of the two counts is shown: 2 handed in and 3 from DebugTools give "count 3".
    const int count = std::max(shownCount_, DebugTools::InterstitialsShown());
    set("Interstitial/count", "count " + std::to_string(count));
    set("Offset", fmt::format("offset {:.0f} s, scale {}", MySystemHelper::Offset(),
                              NumberText(DebugTools::TimeScale(), false)));
}

}  // namespace Spades::Debug
