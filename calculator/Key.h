#pragma once

namespace calculator {

// The keys whose key-down the calculator looks at; every other key only starts the reminder.
enum class Key { Other, Enter, F2 };

} // namespace calculator
