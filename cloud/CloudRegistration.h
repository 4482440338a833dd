#pragma once

// The program's registration at the cloud service (its app key and secret) is the user's to
// give. The settings hold them (the key as address.cloud.appKey, the secret protected as
// cloudAppSecret), empty until the user enters them at the first cloud command.

// What a logged-out client sends as its bearer credential once the authorize link was built:
// shaped like an application key (15 lower-case letters and digits) and known to the service
// as nobody, so an API call made before the login answers "not authorised" instead of going
// out without credential.
inline constexpr char kCloudPlaceholderCredential[] = "zt0placeholder0";
