#pragma once
// The JSON forms of the account records: camelCase keys, every key written
// (absent values as null); a next step is an object whose first key "step"
// names it ("enterCode", "enterEmailChangeCodes", "newPassword").

#include "vx_app/accounts/accounts.hpp"
#include "vx_app/accounts/consent.hpp"
#include "vx_core/record.hpp"

namespace vx_app::accounts {
const vx_core::record::Kind& describe(vx_core::record::Of<AccountState>);
const vx_core::record::Kind& describe(vx_core::record::Of<EnterCode>);
const vx_core::record::Kind& describe(vx_core::record::Of<EnterEmailChangeCodes>);
const vx_core::record::Kind& describe(vx_core::record::Of<NextStep>);
const vx_core::record::Kind& describe(vx_core::record::Of<AccountOutcome>);
const vx_core::record::Kind& describe(vx_core::record::Of<SignInMethod>);
}  // namespace vx_app::accounts
namespace vx_app::accounts::consent {
const vx_core::record::Kind& describe(vx_core::record::Of<Consent>);
}
