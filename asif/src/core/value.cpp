/*
 * Names a Value's held type for messages by its variant index, which must follow the order of the
 * alternatives declared in Value.
 */
#include "core/value.h"

namespace asif {

const char* Value::typeName() const
{
    switch (v_.index()) {
    case 0: return "undefined";
    case 1: return "clip";
    case 2: return "bool";
    case 3: return "int";
    case 4: return "float";
    case 5: return "string";
    default: return "array";
    }
}

} // namespace asif
