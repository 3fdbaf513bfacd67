// Helper of defaults.js: counts how often it ran.
requiredValue = requiredValue + 1;
