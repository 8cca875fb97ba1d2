// Placeholder until the sealed format is built.
