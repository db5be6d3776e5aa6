#pragma once
// A menu command chosen as a user chooses it: the menu bar's entry clicked,
// then the item, with the pointer on it first (a menu takes a click on the
// item it has highlighted).
#include "app/shell/kit/ProgramDriver.h"

#include <functional>
#include <optional>
#include <string>

namespace korvtest::e2e {

// Opens the menu bar's entry menu ("File") and clicks its item (the ui path
// "menu/<item text>"); false when the item never became reachable.
inline bool ChooseMenuItem(ProgramSession& program, const std::string& menu, const std::string& item)
{
    const std::string path = "menu/" + item;
    std::optional<UiItem> shown;
    // A click the loaded machine's window has not taken yet opens no menu:
    // the menu bar is clicked again then.
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        if (!program.ClickItem(menu))
            return false;
        shown = program.WaitForItem(path, [](const UiItem& i) { return i.Reachable(); }, 15000);
    }
    if (!shown || !Xdo::Move(shown->CentreX(), shown->CentreY()))
        return false;
    if (!program.WaitUntilUi(path, [](const UiItem& i) { return i.Has('s'); }))
        return false;
    // A menu takes no release in its first quarter of a second (a press on
    // the menu bar dragged onto an item chooses it): a click that came that
    // early leaves the menu open and is made again.
    return program.ClickItemUntil(
        path, [&] { return !program.Ui("menu/").value_or(UiSnapshot{}).Find(path); }, 1000);
}

// No menu shows any more.
inline bool MenusClosed(ProgramSession& program)
{
    const std::optional<UiSnapshot> ui = program.Ui("menu");
    if (!ui)
        return false;
    for (const UiItem& item : ui->items)
        if (item.path == "menu" || item.path.rfind("menu/", 0) == 0)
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

// Opens the menu bar's entry menu ("Machine"), puts the pointer on its
// submenu item ("User Defined") so that the submenu opens, and waits until
// the submenu's item shows (accept: as wanted, when given; e.g. enabled);
// that item, or nothing. The menus stay open.
inline std::optional<UiItem> OpenSubmenuItem(ProgramSession& program, const std::string& menu,
                                             const std::string& submenu, const std::string& item,
                                             const std::function<bool(const UiItem&)>& accept = {})
{
    const std::string subPath = "menu/" + submenu;
    std::optional<UiItem> shown;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        if (!program.ClickItem(menu))
            return std::nullopt;
        shown = program.WaitForItem(subPath, [](const UiItem& i) { return i.Reachable(); }, 15000);
    }
    if (!shown || !Xdo::Move(shown->CentreX(), shown->CentreY()))
        return std::nullopt;
    return program.WaitForItem(
        "menu/" + item, [&](const UiItem& i) { return i.Reachable() && (!accept || accept(i)); }, 15000);
}

// Chooses an item of a submenu as a user does (see OpenSubmenuItem), once
// its entry is enabled: a menu shows the states of the moment it opened, so
// it is opened again until then (bounded). False when it never was.
inline bool ChooseSubmenuItem(ProgramSession& program, const std::string& menu, const std::string& submenu,
                              const std::string& item)
{
    std::optional<UiItem> shown;
    const bool enabled = WaitUntil([&] {
        shown = OpenSubmenuItem(program, menu, submenu, item);
        if (shown && shown->Enabled())
            return true;
        CloseMenus(program);
        return false;
    });
    if (!enabled || !Xdo::Move(shown->CentreX(), shown->CentreY()))
        return false;
    const std::string path = "menu/" + item;
    if (!program.WaitUntilUi(path, [](const UiItem& i) { return i.Has('s'); }))
        return false;
    return program.ClickItemUntil(path, [&] { return MenusClosed(program); }, 1000);
}

} // namespace korvtest::e2e
