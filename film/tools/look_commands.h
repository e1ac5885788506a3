#pragma once
// vellora-film texture DEDUV AMOUNT CREASE --out PREFIX [--resources DIR]
// vellora-film look --kit NAME --look JSON [--options JSON] [--folder DIR]
namespace sl {
int textureCommand(int argc, char** argv);
int lookCommand(int argc, char** argv);
}  // namespace sl
