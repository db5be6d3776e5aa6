#pragma once
// A menu command chosen as a user chooses it: the menu bar's entry clicked,
// then the item, with the pointer on it first (a menu takes a click on the
// item it has highlighted).
#include "app/shell/kit/ProgramDriver.h"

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

} // namespace korvtest::e2e
