#pragma once

#include <string_view>

#include "platform/plist/PropertyListValue.h"

/// Whether a URL names a user, and with it perhaps a password ("https://me:secret@example.org/").
bool QELNamesUser(std::string_view url);

/// Whether the reference dictionary of a bundle remembers such a URL as what the show, an episode
/// or a poster came from.
bool QELRemembersUser(const platform::Dictionary& kept);
