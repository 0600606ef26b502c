// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Zelbo02 part writes or reads.
#ifndef ZELBO02_H
#define ZELBO02_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr P3      = 0xB0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P4      = 0x84;
sfr P5      = 0x85;
sfr P0IO    = 0x86;
sfr P1IO    = 0x88;
sfr P2IO    = 0x89;
sfr P3IO    = 0x8A;
sfr P4IO    = 0x8B;
sfr P5IO    = 0x8C;
sfr P0PU    = 0x8D;
sfr P1PU    = 0x8E;
sfr P2PU    = 0x8F;
sfr P3PU    = 0x91;
sfr P4PU    = 0x92;
sfr P5PU    = 0x93;
sfr P1OD    = 0x94;
sfr P2OD    = 0x95;
sfr P3OD    = 0x96;
sfr P4OD    = 0x97;
sfr P1DB    = 0x98;
sfr P4DB    = 0x99;
sfr P1FSRH  = 0x9A;
sfr P1FSRL  = 0x9B;
sfr P2FSR   = 0x9C;
sfr P3FSR   = 0x9D;
sfr P4FSR   = 0x9E;
sfr P5FSR   = 0x9F;
sfr OSCCR   = 0xA1;
sfr SCCR    = 0xA2;
sfr BITCR   = 0xA3;
sfr ADCPS   = 0xA4;
sfr PGACR   = 0xA5;
sfr CHOPS0  = 0xA6;
sfr CHOPS1  = 0xA7;
sfr ADCCRH  = 0xA9;
sfr ADCCRL  = 0xAA;
sfr REGCR   = 0xAB;
sfr IE1     = 0xAC;
sfr IE2     = 0xAD;
sfr IE3     = 0xAE;
sfr EIPOL0H = 0xAF;
sfr EIPOL0L = 0xB1;
sfr EIPOL1  = 0xB2;
sfr LCDCRH  = 0xB3;
sfr LCDCRL  = 0xB4;
sfr LCDCCR  = 0xB5;
sfr SPICR   = 0xB6;
sfr SPISR   = 0xB7;
sfr T0CRH   = 0xB8;
sfr T0CRL   = 0xB9;
sfr T0ADRH  = 0xBA;
sfr T0ADRL  = 0xBB;
sfr T0BDRH  = 0xBC;
sfr T0BDRL  = 0xBD;
sfr T1CRH   = 0xBE;
sfr T1CRL   = 0xBF;
sfr T1ADRH  = 0xC0;
sfr T1ADRL  = 0xC1;
sfr T1BDRH  = 0xC2;
sfr T1BDRL  = 0xC3;
sfr T2CRH   = 0xC4;
sfr T2CRL   = 0xC5;
sfr T2ADRH  = 0xC6;
sfr T2ADRL  = 0xC7;
sfr T2BDRH  = 0xC8;
sfr T2BDRL  = 0xC9;
sfr UARTCR1 = 0xCA;
sfr UARTCR2 = 0xCB;
sfr UARTCR3 = 0xCC;
sfr UARTBD  = 0xCD;
sfr UARTST  = 0xCE;
sfr UARTDR  = 0xCF;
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
