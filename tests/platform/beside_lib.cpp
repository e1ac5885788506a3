extern "C" __attribute__((visibility("default"))) int vellora_beside_answer() { return 42; }
