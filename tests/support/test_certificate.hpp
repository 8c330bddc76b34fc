// A self-signed certificate made on the spot, for loopback TLS servers in tests.
#pragma once

#include <string>

namespace vorlin {

struct TestCredentials {
  std::string certificate_pem;
  std::string key_pem;
};

// Valid for an hour, for the given subject-alternative names ("IP:127.0.0.1", "DNS:x.example").
TestCredentials make_test_certificate(const char* alt_names);

}  // namespace vorlin
