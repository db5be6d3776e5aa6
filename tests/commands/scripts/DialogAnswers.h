#pragma once
// Answers the value dialogs ("(dlg," lines) of the G-code that runs next:
// the values given by parameter name, every other field at its default.
#include "interpreter/reader/DialogRequest.h"

#include <map>
#include <string>

namespace scripttest {

inline void AnswerValueDialogs(std::map<std::string, double> values)
{
    SetGCodeDialogOpener([values](const std::shared_ptr<GCodeDialogSession>& session) {
        for (GCodeDialogField& field : session->request->fields) {
            const auto given = values.find(field.parameterName);
            field.value = given != values.end() ? given->second : field.defaultValue;
        }
        session->accepted = true;
        session->closed.signal();
    });
}

} // namespace scripttest
