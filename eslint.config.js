// The lint of the JavaScript sources: ESLint's recommended rules, plus no
// shadowed names, strict equality, and bounds on a function's size and
// complexity. Run by scripts/test (npx eslint .).
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/**', 'node_modules/**', 'web/**'] },
  js.configs.recommended,
  {
    files: ['**/*.js', '**/*.mjs'],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: 'module',
      globals: { ...globals.node },
    },
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none', ignoreRestSiblings: true }],
      'no-shadow': 'error',
      eqeqeq: ['error', 'always', { null: 'ignore' }],
      // A variable set before a try and again in its catch reads plainly.
      'no-useless-assignment': 'off',
    },
  },
  // Functions a reader can hold in their head. Warnings for now, while the
  // long functions are being split; they become errors once that is done,
  // with the few justified exceptions marked where they stand.
  {
    files: ['**/*.js', '**/*.mjs'],
    rules: {
      'max-lines-per-function': ['warn', { max: 120, skipBlankLines: true, skipComments: true }],
      complexity: ['warn', 25],
    },
  },
  // The pages run in the browser.
  {
    files: ['workbench/**/*.js'],
    languageOptions: { globals: { ...globals.browser } },
  },
  // The end-to-end tests and benchmarks hand functions to the page.
  {
    files: ['tests/e2e/**/*.js', 'bench/**/*.mjs', 'tools/**/*.mjs'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
];
