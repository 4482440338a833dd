#pragma once

// The program's registration at the cloud service, the values the cloud client starts from.
// Key and secret stay empty until the program is registered at the service: with them empty
// the service refuses every login, and nothing pretends otherwise.
inline constexpr char kCloudAppKey[] = "";
inline constexpr char kCloudAppSecret[] = "";

// What a logged-out client sends as its bearer credential once the authorize link was built:
// shaped like an application key (15 lower-case letters and digits) and known to the service
// as nobody, so an API call made before the login answers "not authorised" instead of going
// out without credential.
inline constexpr char kCloudPlaceholderCredential[] = "zt0placeholder0";
