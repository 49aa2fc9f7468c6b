#pragma once
#include "core/error.h"
#include "core/function_table.h"

#include <functional>
#include <limits>
#include <optional>
#include <string>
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
    // A number the call may leave out, leaving the member empty.
    Option(const char* name, std::optional<double> S::*member)
        : Option(name, 'f', [member](const Value& v, S& s) {
              if (v.defined()) s.*member = v.asFloat();
          })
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

    // Throws the range's error when the settings hold a value outside it.
    void check(const S& settings) const
    {
        if (!range_ || !read_) return;
        const double value = read_(settings);
        if (value < range_->low || value > range_->high) throw AsifError(range_->error);
    }

private:
    using Binder = std::function<void(const Value&, S&)>;
    using Reader = std::function<double(const S&)>;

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
