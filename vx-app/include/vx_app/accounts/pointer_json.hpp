#pragma once
// The JSON form of the two account pointers: {"user_id": id}, required.

#include "vx_app/accounts/account_folders.hpp"
#include "vx_app/accounts/store.hpp"
#include "vx_core/record.hpp"

namespace vx_app::accounts::store {
const vx_core::record::Kind& describe(vx_core::record::Of<Pointer>);
}
namespace vx_app::account_folders::signed_in {
const vx_core::record::Kind& describe(vx_core::record::Of<Pointer>);
}
