#pragma once
#include "core/error.h"
#include "core/function_table.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace asif {

// One argument of a filter whose settings record is S: its name, the member
// it fills (its type gives the parameter type, its initial value in S the
// default) and the range it must lie in; or an argument accepted for
// compatibility and ignored.
// The high end of a range that only has a low one.
constexpr double kNoUpperLimit = std::numeric_limits<double>::infinity();

template <typename S>
class Option {
public:
    using Member = std::variant<std::monostate, int S::*, double S::*, bool S::*, std::string S::*, ClipPtr S::*>;

    Option(const char* name, int S::*member, std::optional<OptionRange> range = {}) : Option(name, 'i', member, range) {}
    Option(const char* name, double S::*member, std::optional<OptionRange> range = {})
        : Option(name, 'f', member, range)
    {
    }
    Option(const char* name, bool S::*member) : Option(name, 'b', member, {}) {}
    Option(const char* name, std::string S::*member) : Option(name, 's', member, {}) {}
    Option(const char* name, ClipPtr S::*member) : Option(name, 'c', member, {}) {}
    static Option ignored(const char* name, char type) { return Option(name, type, std::monostate{}, {}); }

    OptionInfo info() const { return {name_, type_, std::holds_alternative<std::monostate>(member_), range_}; }

    // Copies the argument into the settings when the call gives it; numbers
    // are single precision as in scripts, the defaults too.
    void bind(const Args& args, S& settings) const
    {
        const Value& v = args.get(name_);
        std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, double S::*>)
                    settings.*member = v.defined() ? v.asFloat() : float(settings.*member);
                if (!v.defined()) return;
                if constexpr (std::is_same_v<M, int S::*>) settings.*member = v.asInt();
                else if constexpr (std::is_same_v<M, bool S::*>) settings.*member = v.asBool();
                else if constexpr (std::is_same_v<M, std::string S::*>) settings.*member = v.asString();
                else if constexpr (std::is_same_v<M, ClipPtr S::*>) settings.*member = v.asClip();
            },
            member_);
    }

    // Throws the range's error when the settings hold a value outside it.
    void check(const S& settings) const
    {
        if (!range_) return;
        double value = 0;
        if (auto m = std::get_if<int S::*>(&member_)) value = settings.**m;
        else if (auto d = std::get_if<double S::*>(&member_)) value = settings.**d;
        else return;
        if (value < range_->low || value > range_->high) throw AsifError(range_->error);
    }

private:
    Option(const char* name, char type, Member member, std::optional<OptionRange> range)
        : name_(name), type_(type), member_(member), range_(range)
    {
    }

    const char* name_;
    char type_;
    Member member_;
    std::optional<OptionRange> range_;
};

template <typename S>
using OptionTable = std::vector<Option<S>>;

// Settings from the arguments of a call: the record's defaults, overwritten
// by every argument given. Ranges are checked by the filter (checkRanges).
template <typename S>
S bindOptions(const Args& args, const OptionTable<S>& table, S settings = S())
{
    for (const Option<S>& o : table) o.bind(args, settings);
    return settings;
}

// Throws the first range error the settings break, in declaration order.
template <typename S>
void checkRanges(const OptionTable<S>& table, const S& settings)
{
    for (const Option<S>& o : table) o.check(settings);
}

template <typename S>
std::vector<OptionInfo> optionInfos(const OptionTable<S>& table)
{
    std::vector<OptionInfo> infos;
    for (const Option<S>& o : table) infos.push_back(o.info());
    return infos;
}

} // namespace asif
