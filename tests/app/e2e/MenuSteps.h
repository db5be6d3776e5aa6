#pragma once
// A menu command chosen as a user chooses it: the menu bar's entry clicked,
// then the item, with the pointer on it first (a menu takes a click on the
// item it has highlighted).
#include "app/shell/kit/ProgramDriver.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace korvtest::e2e {

// The toolkit's popup menu takes no button release in the first 250 ms
// after it opened (a press on the menu bar dragged onto an item chooses
// the item on its release, a quick click does not); a user's click on an
// item comes later, and so does the kit's: it waits out that span from the
// moment it first saw the menu.
inline void WaitOutTheMenusOpeningGuard(std::chrono::steady_clock::time_point seen)
{
    std::this_thread::sleep_until(seen + std::chrono::milliseconds(300));
}

// Opens the menu bar's entry menu ("File") with one click and clicks its
// item once (the ui path "menu/<item text>"); false when the item never
// became reachable or the click never closed the menu.
inline bool ChooseMenuItem(ProgramSession& program, const std::string& menu, const std::string& item)
{
    const std::string path = "menu/" + item;
    if (!program.ClickItem(menu))
        return false;
    const std::optional<UiItem> shown = program.WaitForItem(path, [](const UiItem& i) { return i.Reachable(); });
    const auto seen = std::chrono::steady_clock::now();
    if (!shown || !Xdo::Move(shown->CentreX(), shown->CentreY()))
        return false;
    if (!program.WaitUntilUi(path, [](const UiItem& i) { return i.Has('s'); }))
        return false;
    WaitOutTheMenusOpeningGuard(seen);
    return program.ClickItemUntil(path, [&] { return !program.Ui("menu/").value_or(UiSnapshot{}).Find(path); });
}

// A path inside a popup menu's window ("menu/...", "menu#2/...": a submenu
// is a window of its own).
inline bool IsMenuPath(const std::string& path)
{
    return path.rfind("menu", 0) == 0 && (path.size() == 4 || path[4] == '/' || path[4] == '#');
}

// No menu shows any more.
inline bool MenusClosed(ProgramSession& program)
{
    const std::optional<UiSnapshot> ui = program.Ui("menu");
    if (!ui)
        return false;
    for (const UiItem& item : ui->items)
        if (IsMenuPath(item.path))
            return false;
    return true;
}

// Closes the menus that show (Escape for each level), bounded.
inline bool CloseMenus(ProgramSession& program)
{
    for (int attempt = 0; attempt < 5 && !MenusClosed(program); ++attempt) {
        Xdo::Key("Escape");
        WaitUntil([&] { return MenusClosed(program); }, 3000);
    }
    return MenusClosed(program);
}

// The item of a showing menu whose text is text (for which accept holds,
// when given), waited for (bounded); a menu item's name in the "ui" reply is
// not always its text, so menus are searched by text.
inline std::optional<UiItem> WaitForMenuText(ProgramSession& program, const std::string& text,
                                             const std::function<bool(const UiItem&)>& accept = {},
                                             int timeoutMs = 15000)
{
    std::optional<UiItem> found;
    WaitUntil(
        [&] {
            const std::optional<UiSnapshot> ui = program.Ui("menu");
            if (!ui)
                return false;
            for (const UiItem& item : ui->items)
                if (IsMenuPath(item.path) && item.path.find('/') != std::string::npos && item.text == text
                    && item.Reachable()
                    && (!accept || accept(item))) {
                    found = item;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

// Opens the menu bar's entry menu ("Machine"), puts the pointer on its
// submenu item ("User Defined") so that the submenu opens, and waits until
// the submenu's item shows; that item, or nothing. The menus stay open.
inline std::optional<UiItem> OpenSubmenuItem(ProgramSession& program, const std::string& menu,
                                             const std::string& submenu, const std::string& item)
{
    if (!program.ClickItem(menu))
        return std::nullopt;
    const std::optional<UiItem> shown = WaitForMenuText(program, submenu, {}, kWaitMs);
    if (!shown || !Xdo::Move(shown->CentreX(), shown->CentreY()))
        return std::nullopt;
    if (std::optional<UiItem> found = WaitForMenuText(program, item, {}, 3000))
        return found;
    // The pointer resting on it opens a submenu; a click does too, where
    // the hover is not seen (another window of the program is active).
    if (!Xdo::Click(shown->CentreX(), shown->CentreY()))
        return std::nullopt;
    return WaitForMenuText(program, item);
}

// Chooses an item of a submenu as a user does (see OpenSubmenuItem), once
// its entry is enabled: a menu shows the states of the moment it opened, so
// it is opened again until then (bounded). False when it never was.
inline bool ChooseSubmenuItem(ProgramSession& program, const std::string& menu, const std::string& submenu,
                              const std::string& item)
{
    std::optional<UiItem> shown;
    auto seen = std::chrono::steady_clock::now();
    const bool enabled = WaitUntil([&] {
        shown = OpenSubmenuItem(program, menu, submenu, item);
        seen = std::chrono::steady_clock::now();
        if (shown && shown->Enabled())
            return true;
        CloseMenus(program);
        return false;
    });
    if (!enabled || !Xdo::Move(shown->CentreX(), shown->CentreY()))
        return false;
    if (!WaitForMenuText(program, item, [](const UiItem& i) { return i.Has('s'); }))
        return false;
    WaitOutTheMenusOpeningGuard(seen);
    return program.ClickTextUntil(item, "menu", [&] { return MenusClosed(program); });
}

} // namespace korvtest::e2e
