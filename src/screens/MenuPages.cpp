#include "screens/MenuPages.h"

namespace vx {

MenuPages menuPages;

} // namespace vx
