#pragma once
// Reading the scenery objects' own blocks: each group of values follows one
// label word that is read and never compared.

#include <istream>
#include <string>

namespace vx {

// The label word, then each value in turn; false when the stream ran out or a value was malformed.
template <class... Values> bool readGroup(std::istream& in, Values&... values)
{
    std::string label;
    if (!(in >> label))
        return false;
    return static_cast<bool>((in >> ... >> values));
}

} // namespace vx
