#pragma once

// The program's registration at the cloud service (its app key and secret) is the user's to
// give: the settings address.cloud.appKey and address.cloud.appSecret, empty until set.

// What a logged-out client sends as its bearer credential once the authorize link was built:
// shaped like an application key (15 lower-case letters and digits) and known to the service
// as nobody, so an API call made before the login answers "not authorised" instead of going
// out without credential.
inline constexpr char kCloudPlaceholderCredential[] = "zt0placeholder0";
