/*
 * Supplies the General page's machine types as one table that pairs a shown name with the id
 * stored for it. The table is built on the first call and callers share that instance.
 */
#include "settings_ui/pages/rules/GeneralPageRules.h"

namespace GeneralPageRules {

const std::vector<MachineType>& MachineTypes()
{
    static const std::vector<MachineType> types = {
        {"CNC", 1},           {"Router", 1000},    {"Mill", 2000},           {"Horizontal mill", 2100},
        {"Vertical mill", 2200}, {"Lathe", 3000},   {"Plasma", 4000},         {"Laser", 5000},
        {"Water Jet", 6000},  {"Plotter", 7000},   {"Printer3D", 8000},      {"Foam Cutter", 9000},
        {"EDM", 10000},       {"Wire EDM", 10100}, {"Sinker EDM", 10200},    {"Robot", 11000},
        {"Pick'n'Place", 12000}, {"Other", 999999},
    };
    return types;
}

} // namespace GeneralPageRules
