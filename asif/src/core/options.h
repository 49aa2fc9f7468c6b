#pragma once
#include "core/error.h"
#include "core/function_table.h"

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace asif {

// The high end of a range that only has a low one.
constexpr double kNoUpperLimit = std::numeric_limits<double>::infinity();

// One argument of a filter whose settings record is S: its name, the member
// it fills (its type gives the parameter type, its initial value in S the
// default) and the range it must lie in; or an argument accepted for
// compatibility and ignored.
template <typename S>
class Option {
public:
    Option(const char* name, int S::*member, std::optional<OptionRange> range = {})
        : Option(
              name, 'i',
              [member](const Value& v, S& s) {
                  if (v.defined()) s.*member = v.asInt();
              },
              [member](const S& s) { return double(s.*member); }, range)
    {
    }
    // Numbers are single precision as in scripts, the default too.
    Option(const char* name, double S::*member, std::optional<OptionRange> range = {})
        : Option(
              name, 'f', [member](const Value& v, S& s) { s.*member = v.defined() ? v.asFloat() : float(s.*member); },
              [member](const S& s) { return s.*member; }, range)
    {
    }
    // An argument that counts only when given: the member stays empty when the
    // call leaves it out (a number, string or bool; a range applies when given).
    // The member may belong to a base of S.
    template <typename T, typename Owner>
        requires std::is_base_of_v<Owner, S>
    Option(const char* name, std::optional<T> Owner::*ownMember, std::optional<OptionRange> range = {})
        : Option(name, static_cast<std::optional<T> S::*>(ownMember), range, OwnMember{})
    {
    }
    Option(const char* name, bool S::*member)
        : Option(name, 'b', [member](const Value& v, S& s) {
              if (v.defined()) s.*member = v.asBool();
          })
    {
    }
    Option(const char* name, std::string S::*member)
        : Option(name, 's', [member](const Value& v, S& s) {
              if (v.defined()) s.*member = v.asString();
          })
    {
    }
    Option(const char* name, ClipPtr S::*member)
        : Option(name, 'c', [member](const Value& v, S& s) {
              if (v.defined()) s.*member = v.asClip();
          })
    {
    }
    static Option ignored(const char* name, char type) { return Option(name, type, nullptr); }

    OptionInfo info() const { return {name_, type_, !bind_, range_}; }

    // Copies the argument into the settings when the call gives it.
    void bind(const Args& args, S& settings) const
    {
        if (bind_) bind_(args.get(name_), settings);
    }

    // Throws the range's error (worded for `function`) when the settings hold a value outside it.
    void check(std::string_view function, const S& settings) const
    {
        if (!range_ || !read_) return;
        const std::optional<double> value = read_(settings);
        if (value && (*value < range_->low || *value > range_->high)) throw AsifError(rangeError(function, info()));
    }

private:
    using Binder = std::function<void(const Value&, S&)>;
    using Reader = std::function<std::optional<double>(const S&)>; // empty: not given

    struct OwnMember {};
    template <typename T>
    Option(const char* name, std::optional<T> S::*member, const std::optional<OptionRange>& range, OwnMember)
        : Option(
              name, typeCode<T>(),
              [member](const Value& v, S& s) {
                  if (v.defined()) s.*member = valueAs<T>(v);
              },
              rangeReader(member, range), range)
    {
    }

    template <typename T>
    static constexpr char typeCode()
    {
        if constexpr (std::is_same_v<T, int>) return 'i';
        else if constexpr (std::is_same_v<T, double>) return 'f';
        else if constexpr (std::is_same_v<T, bool>) return 'b';
        else {
            static_assert(std::is_same_v<T, std::string>, "optional options are numbers, bools or strings");
            return 's';
        }
    }
    // Numbers are single precision as in scripts.
    template <typename T>
    static T valueAs(const Value& v)
    {
        if constexpr (std::is_same_v<T, int>) return v.asInt();
        else if constexpr (std::is_same_v<T, double>) return v.asFloat();
        else if constexpr (std::is_same_v<T, bool>) return v.asBool();
        else return v.asString();
    }
    template <typename T>
    static Reader rangeReader(std::optional<T> S::*member, const std::optional<OptionRange>& range)
    {
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            if (range)
                return [member](const S& s) -> std::optional<double> {
                    if (!(s.*member)) return std::nullopt;
                    return double(*(s.*member));
                };
        }
        return nullptr;
    }

    Option(const char* name, char type, Binder bind) : name_(name), type_(type), bind_(std::move(bind)) {}
    Option(const char* name, char type, Binder bind, Reader read, const std::optional<OptionRange>& range)
        : name_(name), type_(type), bind_(std::move(bind)), read_(std::move(read)), range_(range)
    {
    }

    const char* name_;
    char type_;
    Binder bind_;   // null: accepted and ignored
    Reader read_;   // numbers only
    std::optional<OptionRange> range_;
};

template <typename S>
using OptionTable = std::vector<Option<S>>;

// Throws the first range error the settings break, in declaration order.
// Script calls are checked by bindOptions; a filter's constructor checks the
// settings it is given, so that settings made in code are checked too.
template <typename S>
void checkRanges(std::string_view function, const OptionTable<S>& table, const S& settings)
{
    for (const Option<S>& o : table) o.check(function, settings);
}

// Settings from the arguments of a call: the record's defaults, overwritten
// by every argument given, within their ranges.
template <typename S>
S bindOptions(const Args& args, const OptionTable<S>& table, S settings = S())
{
    for (const Option<S>& o : table) o.bind(args, settings);
    checkRanges(args.function(), table, settings);
    return settings;
}

template <typename S>
std::vector<OptionInfo> optionInfos(const OptionTable<S>& table)
{
    std::vector<OptionInfo> infos;
    for (const Option<S>& o : table) infos.push_back(o.info());
    return infos;
}

} // namespace asif
