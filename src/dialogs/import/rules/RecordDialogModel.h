#pragma once
// The part every import dialog model shares: the controls bound one to one
// to fields of the option record (a check option to a flag, a number field
// to a double or an int), read and written through those bindings. A model
// adds its own reactions on top.
#include "dialogs/import/rules/ImportDialogModel.h"

#include <cmath>
#include <vector>

namespace ImportDialogs {

template <typename Record>
class RecordDialogModel : public ImportDialogModel {
public:
    Record& GetRecord() const { return record; }

    bool IsOn(const juce::String& id, int option) const override
    {
        const FlagBinding* flag = FindFlag(id, option);
        return flag != nullptr && record.*(flag->field);
    }

    double GetNumber(const juce::String& id) const override
    {
        const NumberBinding* number = FindNumber(id);
        if (number == nullptr)
            return std::numeric_limits<double>::quiet_NaN();
        return number->real != nullptr ? record.*(number->real) : static_cast<double>(record.*(number->integer));
    }

    void OptionChanged(const juce::String& id, int option, bool state) override
    {
        if (const FlagBinding* flag = FindFlag(id, option))
            record.*(flag->field) = state;
    }

    // An int field takes the value truncated towards zero.
    void NumberChanged(const juce::String& id, double value) override
    {
        const NumberBinding* number = FindNumber(id);
        if (number == nullptr || !std::isfinite(value))
            return;
        if (number->real != nullptr)
            record.*(number->real) = value;
        else
            record.*(number->integer) = static_cast<int>(std::trunc(value));
    }

protected:
    explicit RecordDialogModel(Record& edited) : record(edited) {}

    void BindFlag(const juce::String& id, bool Record::*field, int option = 0)
    {
        flags.push_back({id, option, field});
    }
    void BindNumber(const juce::String& id, double Record::*field) { numbers.push_back({id, field, nullptr}); }
    void BindNumber(const juce::String& id, int Record::*field) { numbers.push_back({id, nullptr, field}); }

    juce::String RecordRefusal() const override
    {
        juce::String error;
        return record.Validate(error) ? juce::String() : error;
    }

    Record& record;

private:
    struct FlagBinding {
        juce::String id;
        int option;
        bool Record::*field;
    };
    struct NumberBinding {
        juce::String id;
        double Record::*real;
        int Record::*integer;
    };

    const FlagBinding* FindFlag(const juce::String& id, int option) const
    {
        for (const FlagBinding& flag : flags)
            if (flag.id == id && flag.option == option)
                return &flag;
        return nullptr;
    }
    const NumberBinding* FindNumber(const juce::String& id) const
    {
        for (const NumberBinding& number : numbers)
            if (number.id == id)
                return &number;
        return nullptr;
    }

    std::vector<FlagBinding> flags;
    std::vector<NumberBinding> numbers;
};

} // namespace ImportDialogs
