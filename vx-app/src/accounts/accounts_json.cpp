#include "vx_app/accounts/accounts_json.hpp"

namespace vx_app::accounts {

using namespace vx_core::record;

const Kind& describe(Of<AccountState>) {
  using S = AccountState;
  static const Kind k = record<S>("AccountState", unknown::skip,
                                  {
                                      required("available", &S::available),
                                      required("signedIn", &S::signed_in),
                                      required("offline", &S::offline),
                                      defaulted("userId", &S::user_id),
                                      defaulted("email", &S::email),
                                      defaulted("providers", &S::providers),
                                      defaulted("notice", &S::notice),
                                      defaulted("lastMethod", &S::last_method),
                                  });
  return k;
}

const Kind& describe(Of<EnterCode>) {
  static const Kind k = record<EnterCode>("EnterCode", unknown::skip,
                                          {
                                              required("kind", &EnterCode::kind),
                                              required("email", &EnterCode::email),
                                          });
  return k;
}

const Kind& describe(Of<EnterEmailChangeCodes>) {
  using E = EnterEmailChangeCodes;
  static const Kind k = record<E>("EnterEmailChangeCodes", unknown::skip,
                                  {
                                      required("currentEmail", &E::current_email),
                                      required("newEmail", &E::new_email),
                                  });
  return k;
}

const Kind& describe(Of<NextStep>) {
  static const Kind k = tagged<NextStep>(
      "NextStep", tagging::internal("step"),
      {fields("enterCode", "EnterCode"), fields("enterEmailChangeCodes", "EnterEmailChangeCodes"),
       unit("newPassword", "NewPassword")});
  return k;
}

const Kind& describe(Of<AccountOutcome>) {
  static const Kind k = record<AccountOutcome>("AccountOutcome", unknown::skip,
                                               {
                                                   required("state", &AccountOutcome::state),
                                                   defaulted("next", &AccountOutcome::next),
                                               });
  return k;
}

const Kind& describe(Of<SignInMethod>) {
  static const Kind k = record<SignInMethod>("SignInMethod", unknown::skip,
                                             {
                                                 required("provider", &SignInMethod::provider),
                                                 required("linked", &SignInMethod::linked),
                                                 defaulted("email", &SignInMethod::email),
                                             });
  return k;
}

}  // namespace vx_app::accounts

namespace vx_app::accounts::consent {

using namespace vx_core::record;

const Kind& describe(Of<Consent>) {
  static const Kind k = record<Consent>("Consent", unknown::skip,
                                        {
                                            required("granted", &Consent::granted),
                                            required("version", &Consent::version),
                                            required("at", &Consent::at),
                                        });
  return k;
}

}  // namespace vx_app::accounts::consent
