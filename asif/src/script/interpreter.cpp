#include "script/interpreter.h"
#include "core/error.h"

namespace asif {

Value runScript(Environment&, std::string_view, const std::string&)
{
    throw AsifError("Script evaluation is not available in this build");
}

} // namespace asif
