// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Lumbra04 part writes or reads.
#ifndef LUMBRA04_H
#define LUMBRA04_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0      = 0x80;
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
sfr P1      = 0x88;
sfr P1IO    = 0x89;
sfr P1PU    = 0x8A;
sfr P1OD    = 0x8B;
sfr P2      = 0x8C;
sfr P2IO    = 0x8D;
sfr P2PU    = 0x8E;
sfr P2OD    = 0x8F;
sfr P3      = 0x90;
sfr P3IO    = 0x91;
sfr P3PU    = 0x92;
sfr P3OD    = 0x93;
sfr P4      = 0x94;
sfr P4IO    = 0x95;
sfr P4PU    = 0x96;
sfr P4OD    = 0x97;
sfr P5      = 0x98;
sfr P5IO    = 0x99;
sfr P5PU    = 0x9A;
sfr P5OD    = 0x9B;
sfr P3DB    = 0x9C;
sfr P4DB    = 0x9D;
sfr P0FSR   = 0x9E;
sfr P1FSR   = 0x9F;
sfr P2FSR   = 0xA0;
sfr P3FSRH  = 0xA1;
sfr P3FSRL  = 0xA2;
sfr P4FSRH  = 0xA3;
sfr P4FSRL  = 0xA4;
sfr P5FSR   = 0xA5;
sfr LCDBLCR = 0xA6;
sfr OSCCR   = 0xA7;
sfr BITCR   = 0xA9;
sfr LIFSR   = 0xAA;
sfr SCCR    = 0xAB;
sfr ADCCRL  = 0xAC;
sfr ADCCRH  = 0xAD;
sfr ADCDRH  = 0xAE;
sfr ADCDRL  = 0xAF;
sfr IE1     = 0xB0;
sfr IE2     = 0xB1;
sfr IE3     = 0xB2;
sfr LVRCR   = 0xB3;
sfr LVICR   = 0xB4;
sfr EIPOL1L = 0xB5;
sfr EIPOL1H = 0xB6;
sfr EIPOL0  = 0xB7;
sfr LCDCRH  = 0xB8;
sfr LCDCRL  = 0xB9;
sfr LCDCCR  = 0xBA;
sfr T0CR    = 0xBB;
sfr T0DR    = 0xBC;
sfr T1CR    = 0xBD;
sfr T1DRH   = 0xBE;
sfr T1DRL   = 0xBF;
sfr CARCR   = 0xC0;
sfr T2CRH   = 0xC1;
sfr T2CRL   = 0xC2;
sfr T2ADRH  = 0xC3;
sfr T2ADRL  = 0xC4;
sfr T2BDRH  = 0xC5;
sfr T2BDRL  = 0xC6;
sfr T3CRH   = 0xC7;
sfr T3CRL   = 0xC8;
sfr T3ADRH  = 0xC9;
sfr T3ADRL  = 0xCA;
sfr T3BDRH  = 0xCB;
sfr T3BDRL  = 0xCC;
sfr ITDRL   = 0xCD;
sfr ITDRH   = 0xCE;
sfr ITCRH   = 0xCF;
sfr WDTDR   = 0xD1;
sfr WDTCR   = 0xD2;
sfr WTCR    = 0xD3;
sfr WTDR    = 0xD4;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
