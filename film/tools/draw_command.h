#pragma once
// vellora-film draw LIST.json --size WxH [--threads N] --out x.png
namespace sl {
int drawCommand(int argc, char** argv);
}
